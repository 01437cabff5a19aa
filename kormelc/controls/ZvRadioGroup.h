#pragma once
// TZvRadioGroup: the framework's radio group. The runtime's group draws one radio button per
// item itself, so there are no separate button controls.

#include "rt/ui/ExtCtrls.h"

namespace kc {

class TZvRadioGroup : public rt::TCustomRadioGroup {
    RT_CLASS(TZvRadioGroup, rt::TCustomRadioGroup)
public:
    using rt::TCustomRadioGroup::TCustomRadioGroup;
};

} // namespace kc
