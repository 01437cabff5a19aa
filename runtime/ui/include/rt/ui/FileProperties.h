#pragma once
// The properties of a file in a window of ours, in place of the platform shell's properties
// dialog: its name, folder, size and dates (modified, accessed, status changed), shown modally
// through the modal door (class TFilePropertiesForm; the value labels are lblName, lblFolder,
// lblSize, lblModified, lblAccessed and lblChanged).

#include <string_view>

#include "rt/Types.h"
#include "rt/ui/Forms.h"

namespace rt {

class TFilePropertiesForm : public TForm {
    RT_CLASS(TFilePropertiesForm, TForm)
public:
    explicit TFilePropertiesForm(TComponent* owner = nullptr);
};

// Shows the file's properties and answers true once the window closed; false, showing
// nothing, when the file cannot be read (the reason in error, when given).
bool ShowFileProperties(std::string_view fileName, AnsiString* error = nullptr);

} // namespace rt
