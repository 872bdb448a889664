// The tables of the user-defined algebra and the lookups that basis vectors make in them.
// Filling them from Lua is the business of the algebra-definition functions.
#include "module/mivex_env.h"

#include <cstring>

#include "calculator/evaluator.h"
#include "containers/name_ranks.h"
#include "gacalc/multivector_functions.h"
#include "gacalc/multivector_number.h"
#include "gacalc/toolbox_functions.h"
#include "module/mivex_basis_vec.h"

// Keeps one algebra as a name-to-index map plus two tables, signature and bar map, addressed by
// those indexes. Names are added first and fix the basis count; the table setters then allocate
// for that count, and lookups turn a name into an index before reading a table. A table whose size
// no longer matches the count is replaced on its next write. Each change of names also advances a
// generation shared by all environments, which makes remembered indexes stale; destruction does so
// too, through the basis reset.
MivexEnv::~MivexEnv() {
    ResetBasis();
    DeleteSignature();
    DeleteBarMap();
}

Vantor::Evaluator* MivexEnv::CreateConstant(const char* name) {
    if (!basisIndices.Find(name))
        return nullptr;
    MivexBasisVec vector(name);
    // The scope frees the number if making the evaluator throws.
    Utilities::ScopeDelete<Vantor::Number> number(new Vantor::MultivectorNumber(vector));
    Vantor::Evaluator* constant = new Vantor::ConstantEvaluator(number.object);
    number.object = nullptr;  // the constant owns it now
    return constant;
}

Vantor::FunctionEvaluator* MivexEnv::CreateFunction(const char* name) {
    Vantor::FunctionEvaluator* function = Vantor::CreateMultivectorFunction(name);
    return function ? function : Vantor::CreateToolboxFunction(name);
}

// Indexes run upward and each vector goes in after the tail, so list order is index order. On
// failure the vectors already inserted stay in the list.
bool MivexEnv::CopyBasisVectors(Utilities::List& vectors) {
    const char* name = nullptr;
    for (int i = 0; i < basisCount; ++i) {
        if (!GetBasisName(i, name) || !vectors.InsertAfter(new MivexBasisVec(name), vectors.tail))
            return false;
    }
    return true;
}

// Starts at 1 because a name record uses 0 for "no index looked up yet".
unsigned MivexEnv::basisGeneration_ = 1;

bool MivexEnv::ResetBasis() {
    ++basisGeneration_;
    basisIndices.RemoveAll();
    if (basisNames)
        ResetBasisNamesCache();
    return true;
}

void MivexEnv::ClearAlgebra() {
    ResetBasis();
    DeleteSignature();
    DeleteBarMap();
    basisCount = 0;
}

bool MivexEnv::AddBasisName(const char* name) {
    // A basis name is interned as it is defined, not when a text first names it.
    Utilities::NameRanks::Intern(name);
    ++basisGeneration_;
    if (basisNames)
        ResetBasisNamesCache();
    // The new index is the count before the increment: the first name gets 0, the second 1. A
    // refused name leaves the count alone, so indexes stay without gaps.
    if (!basisIndices.Insert(name, basisCount))
        return false;
    ++basisCount;
    return true;
}

void MivexEnv::ResetBasisNamesCache() {
    for (int i = 0; i < basisNamesSize; ++i) delete[] basisNames[i];
    delete[] basisNames;
    basisNames = nullptr;
    basisNamesSize = 0;
}

int MivexEnv::FindBasisIndex(const char* name) const {
    auto* entry = basisIndices.Find(name);
    return entry ? entry->value : -1;
}

// The returned name belongs to the cache, which is built on first use; the pointer dies with the
// next change of the basis.
bool MivexEnv::GetBasisName(int index, const char*& name) {
    if (!InRange(index))
        return false;
    if (!basisNames) {
        basisNames = new char*[basisCount]();
        basisNamesSize = basisCount;
        try {
            for (Utilities::Map<int>::Iterator it(basisIndices); it.entry; it.Next()) {
                int i = it.entry->value;
                if (!InRange(i) || basisNames[i])
                    continue;
                std::size_t n = std::strlen(it.entry->key);
                basisNames[i] = new char[n + 1];
                std::memcpy(basisNames[i], it.entry->key, n + 1);
            }
        } catch (...) {
            ResetBasisNamesCache();  // no half-filled cache stays behind
            throw;
        }
    }
    // A slot stays null when no name in the map has that index, as after a reset that kept the
    // count.
    if (index >= basisNamesSize || !basisNames[index])
        return false;
    name = basisNames[index];
    return true;
}

bool MivexEnv::SetSignature(int row, int column, double value) {
    if (basisCount == 0 || !InRange(row) || !InRange(column))
        return false;
    // Resizing discards old entries: with a 3 by 3 table and a fourth vector added, the next write
    // starts from a 4 by 4 table of zeros.
    if (signature && signatureSize != basisCount)
        DeleteSignature();
    if (!signature) {
        signature = new double*[basisCount]();
        signatureSize = basisCount;
        try {
            for (int i = 0; i < basisCount; ++i) signature[i] = new double[basisCount]();
        } catch (...) {
            DeleteSignature();  // no table with missing rows stays behind
            throw;
        }
    }
    // Only this one cell is written; the mirrored cell needs its own call.
    signature[row][column] = value;
    return true;
}

void MivexEnv::DeleteSignature() {
    if (!signature)
        return;
    // Rows not yet allocated are null, which delete[] accepts, so a partly built table can be
    // released here.
    for (int i = 0; i < signatureSize; ++i) delete[] signature[i];
    delete[] signature;
    signature = nullptr;
    signatureSize = 0;
}

bool MivexEnv::SetBar(int index, int target, int sign) {
    if (basisCount == 0 || !InRange(index) || !InRange(target) || (sign != 1 && sign != -1))
        return false;
    if (barMap && barMapSize != basisCount)
        DeleteBarMap();
    if (!barMap) {
        barMap = new BarEntry[basisCount];
        barMapSize = basisCount;
    }
    // One direction only: SetBar(0, 1, -1) leaves the entry of vector 1 as it was.
    barMap[index].target = target;
    barMap[index].sign = sign;
    return true;
}

void MivexEnv::DeleteBarMap() {
    delete[] barMap;
    barMap = nullptr;
    barMapSize = 0;
}

double MivexEnv::InnerProductOf(const char* a, const char* b) const {
    return InnerProductOfIndexes(FindBasisIndex(a), FindBasisIndex(b));
}

double MivexEnv::InnerProductOfIndexes(int i, int j) const {
    // Checked against the table's own size, since the basis may have grown since: index 3 with a 3
    // by 3 table gives 0.0.
    if (basisCount == 0 || !signature || i < 0 || j < 0 || i >= signatureSize || j >= signatureSize)
        return 0.0;
    return signature[i][j];
}

const MivexEnv::BarEntry* MivexEnv::BarEntryOf(const char* name) const {
    int i = FindBasisIndex(name);
    // Sign 0 marks an entry never set. The pointer returned below points into the bar map and
    // lasts only until that is deleted or resized.
    if (!InRange(i) || !barMap || i >= barMapSize || barMap[i].sign == 0)
        return nullptr;
    return &barMap[i];
}
