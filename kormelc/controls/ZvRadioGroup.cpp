// TZvRadioGroup registration.

#include "controls/ZvRadioGroup.h"

namespace kc {

RT_REGISTER_CLASS(TZvRadioGroup)

} // namespace kc
