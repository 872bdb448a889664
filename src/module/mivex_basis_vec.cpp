// User-defined basis vectors: the shared name records with their LaTeX names, and the answers to the
// metric and the bar from the module environment's tables. Defining the tables is done elsewhere.
#include "module/mivex_basis_vec.h"

#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "containers/map.h"
#include "containers/name_ranks.h"
#include "module/mivex_env.h"
#include "module/module_environment.h"

namespace {

using NameMap = Utilities::Map<MivexBasisVec::BasisVecNameData*>;

// The process-wide name map lives from load to unload. A vector that outlives it (destroyed during
// process teardown) still releases its record, without a map to leave.
NameMap* basisVecNames = nullptr;

struct NameMapLifetime {
    NameMapLifetime() { basisVecNames = new NameMap; }
    ~NameMapLifetime() {
        delete basisVecNames;
        basisVecNames = nullptr;
    }
} nameMapLifetime;

}  // namespace

MivexBasisVec::BasisVecNameData::BasisVecNameData(const char* n)
    // Interned first: when that runs out of memory, nothing is allocated yet.
    : nameId(Utilities::NameRanks::Intern(n)) {
    std::size_t length = std::strlen(n);
    name = new char[length + 1];
    std::memcpy(name, n, length + 1);
    // The name is barred when it ends in "b"; its base is the rest. The LaTeX text is cut to the field.
    bool barred = length > 0 && n[length - 1] == 'b';
    std::size_t baseLength = barred ? length - 1 : length;
    const char* symbol = nullptr;
    if (baseLength == 2 && std::strncmp(n, "no", 2) == 0)
        symbol = "o";
    if (baseLength == 2 && std::strncmp(n, "ni", 2) == 0)
        symbol = "\\infty";
    int rest = baseLength > 0 ? static_cast<int>(baseLength - 1) : 0;
    const char* restText = baseLength > 0 ? n + 1 : "";
    const char* first = baseLength > 0 ? n : "";
    int firstLength = baseLength > 0 ? 1 : 0;
    if (symbol) {
        std::snprintf(latexName, sizeof latexName, barred ? "\\overbar{%s}" : "%s", symbol);
    } else if (barred) {
        std::snprintf(latexName, sizeof latexName, "\\overbar{%.*s}_{%.*s}", firstLength, first, rest,
                      restText);
    } else {
        std::snprintf(latexName, sizeof latexName, "%.*s_{%.*s}", firstLength, first, rest, restText);
    }
}

MivexBasisVec::BasisVecNameData::~BasisVecNameData() {
    delete[] name;
}

MivexBasisVec::MivexBasisVec(const char* name) {
    NameMap::TableEntry* entry = basisVecNames ? basisVecNames->Find(name) : nullptr;
    if (entry) {
        nameData = entry->value;
    } else {
        Utilities::ScopeDelete<BasisVecNameData> record(new BasisVecNameData(name));
        // A name the map cannot hold (over its key size) keeps a record of its own, unshared.
        if (basisVecNames)
            basisVecNames->Insert(name, record.object);
        nameData = record.object;
        record.object = nullptr;
    }
    ++nameData->refCount;
}

MivexBasisVec::MivexBasisVec(BasisVecNameData* record) : nameData(record) {
    ++nameData->refCount;
}

MivexBasisVec::~MivexBasisVec() {
    if (--nameData->refCount > 0)
        return;
    if (basisVecNames) {
        NameMap::TableEntry* entry = basisVecNames->Find(nameData->name);
        if (entry && entry->value == nameData)
            basisVecNames->Remove(nameData->name);
    }
    delete nameData;
}

Utilities::List::Item* MivexBasisVec::Clone() const {
    // A clone shares the record directly, so names that are not in the map stay shared too.
    return new MivexBasisVec(nameData);
}

GeometricAlgebra::Vector* MivexBasisVec::Bar(ScalarAlgebra::RationalExpression& factor) const {
    if (!moduleEnvironment)
        return nullptr;
    const MivexEnv::BarEntry* entry = moduleEnvironment->BarEntryOf(Name());
    if (!entry)
        return nullptr;
    const char* partner = nullptr;
    if (!moduleEnvironment->GetBasisName(entry->target, partner))
        return nullptr;
    factor.AssignNumber(entry->sign);
    return new MivexBasisVec(partner);
}

int MivexBasisVec::BasisIndex() const {
    if (nameData->indexEnvironment != moduleEnvironment ||
        nameData->indexGeneration != MivexEnv::BasisGeneration()) {
        nameData->basisIndex = moduleEnvironment ? moduleEnvironment->FindBasisIndex(Name()) : -1;
        nameData->indexEnvironment = moduleEnvironment;
        nameData->indexGeneration = MivexEnv::BasisGeneration();
    }
    return nameData->basisIndex;
}

double MivexBasisVec::InnerProduct(const GeometricAlgebra::Vector& other) const {
    if (!moduleEnvironment)
        return 0.0;
    // A product asks for the inner product of every pair of its vectors: by index, not by two
    // lookups of names, when both are vectors of this class.
    if (typeid(other) == typeid(MivexBasisVec))
        return moduleEnvironment->InnerProductOfIndexes(
            BasisIndex(), static_cast<const MivexBasisVec&>(other).BasisIndex());
    return moduleEnvironment->InnerProductOf(Name(), other.Name());
}

int MivexBasisVec::NameRecordCount() {
    return basisVecNames ? basisVecNames->count : 0;
}
