// The basis vectors of the user-defined algebra: known by name only, they answer inner products and
// bar partners from the current tables of the module environment. Names are shared, counted records.
#pragma once

#include "geometry/vector.h"

class MivexBasisVec : public GeometricAlgebra::Vector {
  public:
    // One record per name in use, shared by every vector of that name.
    class BasisVecNameData {
      public:
        static constexpr int latexNameSize = 128;
        explicit BasisVecNameData(const char* name);
        BasisVecNameData(const BasisVecNameData&) = delete;
        BasisVecNameData& operator=(const BasisVecNameData&) = delete;
        virtual ~BasisVecNameData();
        char* name;
        char latexName[latexNameSize];
        int refCount = 0;
        // The name's basis index in an environment, remembered with the environment and its basis
        // generation (MivexEnv::BasisGeneration; 0: none yet).
        const void* indexEnvironment = nullptr;
        unsigned indexGeneration = 0;
        int basisIndex = -1;
        // The name's number among the interned names, taken when the record is made.
        std::uint32_t nameId = 0;
    };

    explicit MivexBasisVec(const char* name);
    MivexBasisVec(const MivexBasisVec&) = delete;
    MivexBasisVec& operator=(const MivexBasisVec&) = delete;
    ~MivexBasisVec() override;

    Utilities::List::Item* Clone() const override;
    GeometricAlgebra::Vector* Bar(ScalarAlgebra::RationalExpression& factor) const override;
    double InnerProduct(const GeometricAlgebra::Vector& other) const override;
    const char* Name() const override { return nameData->name; }
    const char* LatexName() const override { return nameData->latexName; }
    std::uint32_t NameId() const override { return nameData->nameId; }

    // The number of name records in use (the records of the process-wide name map).
    static int NameRecordCount();

  private:
    // The index of this name in the module environment's basis, or -1, looked up once per basis.
    int BasisIndex() const;
    // Takes one more reference to a record already in use.
    explicit MivexBasisVec(BasisVecNameData* record);
    BasisVecNameData* nameData;
};
