/*
 * Shows a modal dialog with a file's name, folder, size, and modified, accessed and changed times,
 * all read with stat. ShowFileProperties builds a TFilePropertiesForm at run time, with one
 * caption label and one named value label per row, stacked 22 pixels apart. An OK button goes in
 * the bottom right corner, and the form runs modally. The function returns false, and fills the
 * optional error text, when the name is empty or stat fails.
 */
#include "rt/ui/FileProperties.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "rt/FileUtils.h"
#include "rt/ui/StdCtrls.h"

namespace rt {

RT_REGISTER_CLASS(TFilePropertiesForm)

TFilePropertiesForm::TFilePropertiesForm(TComponent* owner) : TForm(owner) {}

namespace {

AnsiString timeText(const timespec& t) {
    std::tm local{};
    ::localtime_r(&t.tv_sec, &local);
    char text[32];
    // The 19-character local time fits easily in the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// 1234567 as "1,234,567 bytes".
AnsiString sizeText(long long size) {
    AnsiString digits = std::to_string(size);
    // Commas are inserted from the right every three digits: for "1234567" at is 4, giving
    // "1234,567", then 1, giving "1,234,567", then -2, which stops.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits + " bytes";
}

} // namespace

bool ShowFileProperties(std::string_view fileName, AnsiString* error) {
    const std::string path = ToOsPath(ExpandFileName(fileName));
    struct stat st {};
    // An empty name is reported as "no file name" rather than as the errno text from stat.
    if (fileName.empty() || ::stat(path.c_str(), &st) != 0) {
        if (error)
            *error =
                fileName.empty() ? AnsiString("no file name") : AnsiString(std::strerror(errno));
        return false;
    }
    // The path is split at its last slash: "/tmp/a.txt" gives name "a.txt" and folder "/tmp/",
    // keeping the trailing slash.
    const std::size_t slash = path.rfind('/');
    const AnsiString name = slash == std::string::npos ? path : path.substr(slash + 1);
    const AnsiString folder = slash == std::string::npos ? AnsiString() : path.substr(0, slash + 1);
    const struct {
        const char* name;
        const char* caption;
        AnsiString value;
    } rows[] = {
        {"lblName", "Name:", name},
        {"lblFolder", "Folder:", folder},
        {"lblSize", "Size:", S_ISDIR(st.st_mode) ? AnsiString("(folder)") : sizeText(st.st_size)},
        {"lblModified", "Modified:", timeText(st.st_mtim)},
        {"lblAccessed", "Accessed:", timeText(st.st_atim)},
        {"lblChanged", "Changed:", timeText(st.st_ctim)},
    };
    // The unique_ptr destroys the form, with the labels and button it owns, when the function
    // returns after ShowModal.
    auto form = std::make_unique<TFilePropertiesForm>(Application());
    form->SetName("frmFileProperties");
    form->SetCaption(name + " Properties");
    constexpr int margin = 12;
    constexpr int rowHeight = 22;
    constexpr int captionWidth = 80;
    constexpr int valueWidth = 380;
    int top = margin;
    for (const auto& row : rows) {
        auto* caption = new TLabel(form.get());
        caption->SetParent(form.get());
        caption->SetCaption(row.caption);
        caption->SetBounds(margin, top, captionWidth, rowHeight - 4);
        auto* value = new TLabel(form.get());
        value->SetName(row.name);
        value->SetParent(form.get());
        value->SetCaption(row.value);
        value->SetBounds(margin + captionWidth, top, valueWidth, rowHeight - 4);
        top += rowHeight;
    }
    auto* ok = new TButton(form.get());
    ok->SetName("btnOK");
    ok->SetParent(form.get());
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    // With both Default and Cancel set, Enter and Escape both close the dialog with mrOk.
    ok->SetCancel(true);
    // 12*2 + 80 + 380 = 484, so the 75-pixel button's left edge is at 484 - 12 - 75 = 397.
    const int width = margin * 2 + captionWidth + valueWidth;
    ok->SetBounds(width - margin - 75, top + margin, 75, 25);
    form->SetActiveControl(ok);
    form->SetClientWidth(width);
    // After six rows top is 12 + 6*22 = 144, so the client height is 144 + 24 + 25 = 193, and the
    // button sits at 156.
    form->SetClientHeight(top + margin * 2 + 25);
    form->ShowModal();
    return true;
}

} // namespace rt
