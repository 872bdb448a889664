// The module's environment: the user-defined algebra (basis-vector names and indexes, the signature
// table, the bar map), against which expression strings are compiled. It never sees Lua.
#pragma once

#include <cstdint>

#include "containers/map.h"
#include "containers/work_budget.h"
#include "gacalc/geometric_algebra_environment.h"

// Inside the module's strings the defined basis vectors are the only constants; the functions are the
// geometric-algebra ones (reverse, bar, inverse, exp, dual, lc, meet, ...) without the calculator's
// control functions; numbers, "^", "." and "~" are those of the geometric-algebra environment.
class MivexEnv : public Vantor::GeometricAlgebraEnvironment {
  public:
    // The partner of a basis vector under the bar, and its sign; unset: target -1, sign 0.
    struct BarEntry {
        int target = -1;
        int sign = 0;
    };

    MivexEnv() = default;
    MivexEnv(const MivexEnv&) = delete;
    MivexEnv& operator=(const MivexEnv&) = delete;
    ~MivexEnv() override;

    const char* ClassName() const override { return "MivexEnv"; }
    void PrintInformation() override {}
    Vantor::FunctionEvaluator* CreateFunction(const char* name) override;
    // The defined basis vectors in their order: the dual's pseudoscalar is their outer product.
    bool CopyBasisVectors(Utilities::List& vectors) override;
    // A new constant holding the basis vector of that name, or none for any other name.
    Vantor::Evaluator* CreateConstant(const char* name) override;

    // Forgets the names and the cached name array. The count and the two tables stay.
    bool ResetBasis();
    // Starts a new basis: no names, count 0, no signature, no bar map, so that no table is ever read
    // with indexes of another basis.
    void ClearAlgebra();
    // Registers the next basis vector; false for a duplicate or a name the map cannot hold.
    bool AddBasisName(const char* name);
    // The index of a defined name, or -1.
    int FindBasisIndex(const char* name) const;
    bool GetBasisName(int index, const char*& name);
    bool SetSignature(int row, int column, double value);
    void DeleteSignature();
    bool SetBar(int index, int target, int sign);
    void DeleteBarMap();

    // The inner product of two defined names from the signature table; 0.0 for anything undefined.
    double InnerProductOf(const char* a, const char* b) const;
    // The same for two basis indexes (-1: undefined).
    double InnerProductOfIndexes(int i, int j) const;
    // A count that changes whenever the names or indexes of any environment's basis change (and when
    // one is destroyed): a basis index looked up while it had one value is the name's index as long
    // as it keeps that value.
    static unsigned BasisGeneration() { return basisGeneration_; }
    // The bar entry of a defined name, or none.
    const BarEntry* BarEntryOf(const char* name) const;

    int basisCount = 0;
    Utilities::Map<int> basisIndices;
    char** basisNames = nullptr;
    double** signature = nullptr;
    BarEntry* barMap = nullptr;
    // The limits of each call of a module function (set_limits); unlimited until a script sets them.
    std::uint64_t stepLimit = Utilities::WorkBudget::kUnlimited;
    std::uint64_t memoryLimit = Utilities::WorkBudget::kUnlimited;

  private:
    static unsigned basisGeneration_;
    void ResetBasisNamesCache();
    bool InRange(int index) const { return index >= 0 && index < basisCount; }
    // The tables are made for this many vectors; indexes are checked against it as well.
    int basisNamesSize = 0;
    int signatureSize = 0;
    int barMapSize = 0;
};
