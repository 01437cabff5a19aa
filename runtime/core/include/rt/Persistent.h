#pragma once
// Root classes of the object model: TObject (run-time class information) and TPersistent
// (assignable, with published properties). Class information lives in one registry, see TypInfo.h.

#include <string_view>

#include "rt/Types.h"

namespace rt {

namespace objtext {
struct Value;
}

class TClassInfo;
template <class T> class ClassBuilder;

// Declares the run-time class information of a class inside its body. The class's .cpp file
// defines it with RT_REGISTER_CLASS, which also registers the class when the library loads.
#define RT_CLASS(Name, Parent)                                                                     \
public:                                                                                            \
    using inherited = Parent;                                                                      \
    static const ::rt::TClassInfo& StaticClass();                                                  \
    const ::rt::TClassInfo& ClassType() const override {                                           \
        return StaticClass();                                                                      \
    }                                                                                              \
                                                                                                   \
private:

class TObject {
public:
    virtual ~TObject() = default;
    static const TClassInfo& StaticClass();
    virtual const TClassInfo& ClassType() const { return StaticClass(); }

    AnsiString ClassName() const;
    bool InheritsFrom(const TClassInfo& cls) const;
    template <class T> bool Is() const { return InheritsFrom(T::StaticClass()); }
};

class TPersistent : public TObject {
    RT_CLASS(TPersistent, TObject)
public:
    // Copies source's state into this object; raises EConvertError
    // "Cannot assign a <source class> to a <this class>" when neither side knows how.
    virtual void Assign(const TPersistent* source);

    // Reads a layout property that is not published (the platform's DefineProperties), such as
    // an image list's bitmap data; false when the class has no property of that name.
    virtual bool ReadProperty(std::string_view name, const objtext::Value& value) {
        (void)name;
        (void)value;
        return false;
    }

protected:
    virtual void AssignTo(TPersistent* dest) const;
    // The object that owns this one for naming purposes (collections, sub-properties).
    virtual TPersistent* GetOwner() const { return nullptr; }
};

} // namespace rt
