// TObject and TPersistent: class identity and assignment.

#include "rt/TypInfo.h"

namespace rt {

// The function-local static is initialized once, on the first call, so every call returns the same
// registered entry.
const TClassInfo& TObject::StaticClass() {
    static const TClassInfo& info =
        detail::AddClass(std::make_unique<TClassInfo>("TObject", nullptr, typeid(TObject)));
    return info;
}

namespace {
// Calling StaticClass here registers TObject during static initialization instead of waiting for
// its first call.
[[maybe_unused]] const TClassInfo& rtRegisteredClass_TObject = TObject::StaticClass();
}

AnsiString TObject::ClassName() const {
    return ClassType().ClassName();
}

bool TObject::InheritsFrom(const TClassInfo& cls) const {
    return ClassType().InheritsFrom(cls);
}

RT_REGISTER_CLASS(TPersistent)

void TPersistent::Assign(const TPersistent* source) {
    if (source) {
        source->AssignTo(this);
        return;
    }
    throw EConvertError("Cannot assign a nil to a " + ClassName());
}

// Assign reaches this when the source's class does not override AssignTo, so the error names both
// the source and the destination class.
void TPersistent::AssignTo(TPersistent* dest) const {
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest->ClassName());
}

} // namespace rt
