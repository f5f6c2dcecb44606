// The installed Open CASCADE 7.6.3 development headers name this header
// (through Poly_ArrayOfNodes.hxx, which BRep_Builder.hxx reaches) but do not
// ship it, so BRepPrimAPI and BRepCheck do not compile as installed. This is
// the project's own stand-in: enough of the array for those headers to
// compile. Tests and benchmarks never create node arrays themselves; the
// library's own code, compiled with the real class, does.
#ifndef MORVI_TEST_NCOLLECTION_ALIASED_ARRAY
#define MORVI_TEST_NCOLLECTION_ALIASED_ARRAY

#include <Standard_TypeDef.hxx>

#include <utility>

template <int MyAlignSize = 16>
class NCollection_AliasedArray {
public:
    explicit NCollection_AliasedArray(Standard_Integer theStride) : myStride(theStride) {}
    NCollection_AliasedArray(Standard_Integer theStride, Standard_Integer theLength)
        : myStride(theStride), mySize(theLength) {}
    template <typename Type>
    NCollection_AliasedArray(const Type& theBegin, Standard_Integer theLength)
        : myData(reinterpret_cast<Standard_Byte*>(const_cast<Type*>(&theBegin))),
          myStride(static_cast<Standard_Integer>(sizeof(Type))),
          mySize(theLength),
          myDeletable(false) {}
    NCollection_AliasedArray(NCollection_AliasedArray&& theOther) noexcept
        : myData(std::exchange(theOther.myData, nullptr)),
          myStride(theOther.myStride),
          mySize(std::exchange(theOther.mySize, 0)),
          myDeletable(theOther.myDeletable) {}
    NCollection_AliasedArray(const NCollection_AliasedArray&) = delete;
    NCollection_AliasedArray& operator=(const NCollection_AliasedArray&) = delete;
    ~NCollection_AliasedArray() = default;

    NCollection_AliasedArray& Move(NCollection_AliasedArray& theOther) {
        std::swap(myData, theOther.myData);
        std::swap(myStride, theOther.myStride);
        std::swap(mySize, theOther.mySize);
        std::swap(myDeletable, theOther.myDeletable);
        return *this;
    }

    Standard_Boolean IsEmpty() const { return mySize == 0; }
    Standard_Integer Length() const { return mySize; }
    Standard_Integer Size() const { return mySize; }
    Standard_Integer Stride() const { return myStride; }

    template <typename Type>
    const Type& Value(Standard_Integer theIndex) const {
        return *reinterpret_cast<const Type*>(myData + static_cast<std::size_t>(myStride) * theIndex);
    }
    template <typename Type>
    Type& ChangeValue(Standard_Integer theIndex) {
        return *reinterpret_cast<Type*>(myData + static_cast<std::size_t>(myStride) * theIndex);
    }

protected:
    Standard_Byte* myData = nullptr;
    Standard_Integer myStride = 0;
    Standard_Integer mySize = 0;
    Standard_Boolean myDeletable = true;
};

#endif
