// TDBText, TDBEdit, TDBDateTimeCombo, TDBMemo, TDBCheckBox, TDBRadioGroup and TDBComboBox.

#include "rt/ui/DBCtrls.h"

#include "rt/DateUtils.h"
#include "rt/SysUtils.h"

namespace rt {

// DataSource and DataField are published to the class registry; each string setter is wrapped in a
// lambda that forwards the AnsiString it receives to the control's setter, and every registration
// below follows the same pattern.
RT_REGISTER_CLASS(TDBText, [](ClassBuilder<TDBText>& b) {
    b.object("DataSource", &TDBText::DataSource, &TDBText::SetDataSource);
    b.string("DataField", &TDBText::DataField,
             [](TDBText& c, const AnsiString& v) { c.SetDataField(v); });
})

RT_REGISTER_CLASS(TDBEdit, [](ClassBuilder<TDBEdit>& b) {
    b.object("DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource);
    b.string("DataField", &TDBEdit::DataField,
             [](TDBEdit& c, const AnsiString& v) { c.SetDataField(v); });
    b.boolean("ReadOnly", &TDBEdit::ReadOnly, &TDBEdit::SetReadOnly);
})

RT_REGISTER_CLASS(TDBDateTimeCombo)

RT_REGISTER_CLASS(TDBMemo, [](ClassBuilder<TDBMemo>& b) {
    b.object("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource);
    b.string("DataField", &TDBMemo::DataField,
             [](TDBMemo& c, const AnsiString& v) { c.SetDataField(v); });
    b.boolean("ReadOnly", &TDBMemo::ReadOnly, &TDBMemo::SetReadOnly);
})

RT_REGISTER_CLASS(TDBCheckBox, [](ClassBuilder<TDBCheckBox>& b) {
    b.object("DataSource", &TDBCheckBox::DataSource, &TDBCheckBox::SetDataSource);
    b.string("DataField", &TDBCheckBox::DataField,
             [](TDBCheckBox& c, const AnsiString& v) { c.SetDataField(v); });
    b.boolean("ReadOnly", &TDBCheckBox::ReadOnly, &TDBCheckBox::SetReadOnly);
    // ValueChecked and ValueUnchecked are semicolon-separated lists, matched case-insensitively by
    // MatchesValueList; updateData writes back only the first entry of the chosen list.
    b.string("ValueChecked", &TDBCheckBox::ValueChecked,
             [](TDBCheckBox& c, const AnsiString& v) { c.SetValueChecked(v); });
    b.string("ValueUnchecked", &TDBCheckBox::ValueUnchecked,
             [](TDBCheckBox& c, const AnsiString& v) { c.SetValueUnchecked(v); });
})

RT_REGISTER_CLASS(TDBRadioGroup, [](ClassBuilder<TDBRadioGroup>& b) {
    b.object("DataSource", &TDBRadioGroup::DataSource, &TDBRadioGroup::SetDataSource);
    b.string("DataField", &TDBRadioGroup::DataField,
             [](TDBRadioGroup& c, const AnsiString& v) { c.SetDataField(v); });
    b.boolean("ReadOnly", &TDBRadioGroup::ReadOnly, &TDBRadioGroup::SetReadOnly);
    // Values runs parallel to the radio items: valueOf takes the string at the same index and
    // falls back to the item's caption when Values is shorter.
    b.object("Values", &TDBRadioGroup::Values, &TDBRadioGroup::SetValues);
})

RT_REGISTER_CLASS(TDBComboBox, [](ClassBuilder<TDBComboBox>& b) {
    b.object("DataSource", &TDBComboBox::DataSource, &TDBComboBox::SetDataSource);
    b.string("DataField", &TDBComboBox::DataField,
             [](TDBComboBox& c, const AnsiString& v) { c.SetDataField(v); });
    b.boolean("ReadOnly", &TDBComboBox::ReadOnly, &TDBComboBox::SetReadOnly);
    b.object("Items", &TDBComboBox::Items, &TDBComboBox::SetItems);
})

namespace {

// Links a data source with a free notification so the control forgets it when it goes.
void linkSource(TComponent* control, TFieldDataLink& link, TDataSource* source) {
    // The old source's free notification is dropped first, so a source that is no longer linked
    // does not keep notifying this control when it is freed.
    if (link.DataSource())
        link.DataSource()->RemoveFreeNotification(control);
    link.SetDataSource(source);
    if (source)
        source->FreeNotification(control);
}

// Starts editing the record for the user's change; the data layer's Edit does not check that
// the field itself can change, the platform's field link does.
bool startEdit(TFieldDataLink& link) {
    // The short-circuit means Edit is never called when the link reports that the field cannot be
    // modified.
    return link.CanModify() && link.Edit();
}

// Forgets the link's data source when that is the component going away.
void forgetFreedSource(TFieldDataLink& link, TComponent* component, TOperation operation) {
    // Only the removal of the source that is currently linked clears it; notifications about any
    // other component leave the link as it is.
    if (operation == opRemove && component == link.DataSource())
        link.SetDataSource(nullptr);
}

// The link plumbing of the editable text controls (TDBEdit, TDBMemo) ------------------------

// Binds the link's events to an editable text control's handlers (activation shows the field
// like a data change).
template <auto DataChange, auto EditingChange, auto UpdateData, class Control>
void bindTextLink(TFieldDataLink& link, Control* control) {
    // The link is told its control before the handlers are bound; the destructor clears the same
    // four events again through unbindTextLink.
    link.SetControl(control);
    link.OnDataChange = TNotifyEvent::bind<DataChange>(control);
    link.OnEditingChange = TNotifyEvent::bind<EditingChange>(control);
    link.OnUpdateData = TNotifyEvent::bind<UpdateData>(control);
    link.OnActiveChange = TNotifyEvent::bind<DataChange>(control);
}

// Unbinds them, so that the link calls nothing of a control being destroyed.
void unbindTextLink(TFieldDataLink& link) {
    link.OnDataChange = {};
    link.OnEditingChange = {};
    link.OnUpdateData = {};
    link.OnActiveChange = {};
}

// A text change the control did not make itself: when it came outside the key path, starts
// editing and keeps what was typed; then marks the link modified. False when the record
// cannot be edited (the caller shows the field again). A template, so that a masked edit's own
// Text and SetText are the ones used.
template <class Control>
bool takeTypedChange(TFieldDataLink& link, Control& control, bool& showing) {
    // The typed text is saved before startEdit because entering edit mode fires editingChange,
    // which calls showField while the link is not yet modified and so overwrites the text. Setting
    // showing around the restoring SetText keeps Change from taking that call for another user
    // change.
    if (!link.Editing()) {
        AnsiString typed = control.Text();
        if (!startEdit(link))
            return false;
        showing = true;
        control.SetText(typed);
        showing = false;
    }
    // Once the link is modified, editingChange stops reloading the text, and Escape can drop the
    // change.
    link.Modified();
    return true;
}

// Escape drops a typed change (reset) and eats the key; Delete and Shift+Insert change the
// text, so they are eaten when the record cannot be edited.
template <class Reset>
void editKeyDown(TFieldDataLink& link, Word& key, TShiftState shift, Reset reset) {
    // Escape without a pending change passes through untouched; with one, reset runs and the key
    // is cleared so that nothing else handles it.
    if (key == VK_ESCAPE && link.IsModified()) {
        reset();
        key = 0;
    } else if (key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))) {
        // Here startEdit both checks the field and enters edit mode before the key alters the
        // text; clearing key stops the edit from applying it.
        if (!startEdit(link))
            key = 0;
    }
}

// Returns the text up to the first ';', or the whole string when there is none: "Y;Yes" gives "Y",
// "Y" gives "Y", and "" gives "".
AnsiString firstValue(std::string_view values) {
    return AnsiString(values.substr(0, values.find(';')));
}

} // namespace

// Compares text with each ';'-separated entry, ignoring case. The loop runs while start <= size so
// that an empty last entry counts: for "T;" and text "", the entries are "T" and then the empty
// one at start 2, which matches. An empty list has one entry, "", so it matches only empty text.
bool MatchesValueList(std::string_view text, std::string_view values) {
    std::size_t start = 0;
    while (start <= values.size()) {
        std::size_t end = values.find(';', start);
        if (end == std::string_view::npos)
            end = values.size();
        if (SameText(values.substr(start, end - start), text))
            return true;
        // After the last entry, end equals size and start becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return false;
}

// ---- TDBText ---------------------------------------------------------------------------------

TDBText::TDBText(TComponent* owner) : TLabel(owner), m_link(std::make_unique<TFieldDataLink>()) {
    // AutoSize is off, so the label keeps its set bounds as the caption changes from record to
    // record.
    SetAutoSize(false);
    m_link->SetControl(this);
    // The label only displays the field, so only data changes are bound; nothing is ever written
    // back.
    m_link->OnDataChange = TNotifyEvent::bind<&TDBText::dataChange>(this);
}

TDBText::~TDBText() {
    m_link->OnDataChange = {};
}

void TDBText::SetDataSource(TDataSource* source) {
    linkSource(this, *m_link, source);
}

void TDBText::Notification(TComponent* component, TOperation operation) {
    TLabel::Notification(component, operation);
    forgetFreedSource(*m_link, component, operation);
}

void TDBText::dataChange(TObject*) {
    TField* field = m_link->Field();
    // When there is no field, for example with no source or an unknown DataField, the caption is
    // emptied.
    SetCaption(field ? field->DisplayText() : AnsiString());
}

// ---- TDBEdit ---------------------------------------------------------------------------------

TDBEdit::TDBEdit(TComponent* owner)
    : TCustomMaskEdit(owner), m_link(std::make_unique<TFieldDataLink>()) {
    bindTextLink<&TDBEdit::dataChange, &TDBEdit::editingChange, &TDBEdit::updateData>(*m_link,
                                                                                      this);
    // The edit's own read-only flag is set from the link at once, before any source has been
    // linked.
    updateReadOnly();
}

TDBEdit::~TDBEdit() {
    unbindTextLink(*m_link);
}

void TDBEdit::SetDataSource(TDataSource* source) {
    linkSource(this, *m_link, source);
    // The field is shown right away, so the text follows the new source, or is emptied when source
    // is null.
    showField();
}

void TDBEdit::SetReadOnly(bool v) {
    // The link keeps the ReadOnly property; updateReadOnly derives the edit's own flag from
    // CanModify, so the edit also becomes read-only whenever the field or dataset cannot change.
    m_link->SetReadOnly(v);
    updateReadOnly();
}

void TDBEdit::Notification(TComponent* component, TOperation operation) {
    TCustomMaskEdit::Notification(component, operation);
    forgetFreedSource(*m_link, component, operation);
}

void TDBEdit::updateReadOnly() {
    // The base TCustomEdit setter is called directly; TDBEdit::SetReadOnly would write the derived
    // value back into the link.
    TCustomEdit::SetReadOnly(!m_link->CanModify());
}

// While editing, the edit form (Text) is shown; otherwise DisplayText. TDBDateTimeCombo overrides
// this and TextToField, and both are used in showField and updateData.
AnsiString TDBEdit::FieldToText(TField* field, bool editing) const {
    return editing ? field->Text() : field->DisplayText();
}

void TDBEdit::TextToField(TField* field, const AnsiString& text) {
    field->SetText(text);
}

void TDBEdit::showField() {
    TField* field = m_link->Field();
    // While m_showing is set, the SetText calls below reach Change and are not taken for typing.
    m_showing = true;
    // The field's edit mask shapes the text, as the platform's edit takes it over.
    AnsiString mask = field ? field->EditMask() : AnsiString();
    if (mask != EditMask())
        SetEditMask(mask);
    if (field) {
        // A string field limits typing to its size unless MaxLength was set or a mask rules.
        if (m_ownMaxLength == 0 && !IsMasked() &&
            (field->DataType() == ftString || field->DataType() == ftFixedChar ||
             field->DataType() == ftWideString))
            TCustomEdit::SetMaxLength(field->Size());
        // The text form depends on the link's editing state, so entering edit mode switches the
        // display text to the edit text through editingChange.
        SetText(FieldToText(field, m_link->Editing()));
    } else {
        SetText("");
    }
    // The text just shown is marked unmodified, so it is not taken for a user change.
    SetModified(false);
    m_showing = false;
    // The read-only state is refreshed after every show, since the field, and whether it can
    // change, may differ after a source or record change.
    updateReadOnly();
}

void TDBEdit::dataChange(TObject*) {
    showField();
}

void TDBEdit::editingChange(TObject*) {
    // The text switches between the display and the edit form unless the user changed it.
    if (!m_link->IsModified())
        showField();
    // Read-only also follows the edit state, even when the modified text is kept.
    updateReadOnly();
}

void TDBEdit::updateData(TObject*) {
    // The link calls this from UpdateRecord, in DoExit among other places; without a field nothing
    // is written.
    if (TField* field = m_link->Field())
        TextToField(field, Text());
}

void TDBEdit::Reset() {
    // After the link's Reset the whole text is selected, so the next keystroke replaces it.
    m_link->Reset();
    SelectAll();
}

void TDBEdit::Change() {
    // A change that cannot start editing shows the field again and returns before
    // TCustomMaskEdit::Change, so OnChange handlers never see the rejected text.
    if (!m_showing && !takeTypedChange(*m_link, *this, m_showing)) {
        showField();
        return;
    }
    TCustomMaskEdit::Change();
}

void TDBEdit::DoKeyDown(Word& key, TShiftState shift) {
    TCustomMaskEdit::DoKeyDown(key, shift);
    // The base handler sees the key first; editKeyDown may then clear it.
    editKeyDown(*m_link, key, shift, [this] { Reset(); });
}

void TDBEdit::DoKeyPress(char& key) {
    TCustomMaskEdit::DoKeyPress(key);
    unsigned char c = static_cast<unsigned char>(key);
    // The cast to unsigned makes bytes 128 to 255 count as printable instead of negative.
    // Printable characters and backspace need the record in edit mode; other control characters,
    // such as Ctrl+C, pass through.
    if ((c >= 32 || key == '\b') && m_link->Field() && !startEdit(*m_link))
        key = 0;
}

void TDBEdit::DoExit() {
    // An incomplete masked text stops here (EMaskError), before it reaches the field.
    if (m_link->Active() && m_link->IsModified())
        ValidateEdit();
    // UpdateRecord has the link raise OnUpdateData, which writes the text into the field through
    // updateData.
    if (m_link->Active())
        m_link->UpdateRecord();
    TCustomMaskEdit::DoExit();
}

// ---- TDBDateTimeCombo ------------------------------------------------------------------------

namespace {

bool isStringField(const TField* field) {
    return field->DataType() == ftString || field->DataType() == ftFixedChar ||
           field->DataType() == ftWideString;
}

} // namespace

// The same text is produced in display and edit mode, so switching modes does not change what is
// shown.
AnsiString TDBDateTimeCombo::FieldToText(TField* field, bool editing) const {
    (void)editing;
    if (field->IsNull())
        return {};
    if (!isStringField(field))
        return DateToStr(field->AsDateTime());
    // A string field stores a date as 8 digits, split 4/2/2 into year, month and day. Text of any
    // other length, non-digits, or values that TryEncodeDate rejects, such as month 13, are shown
    // as stored.
    AnsiString raw = Trim(field->AsString());
    if (raw.size() != 8)
        return raw;
    Integer y = 0;
    Integer m = 0;
    Integer d = 0;
    TDateTime date;
    if (TryStrToInt(raw.substr(0, 4), y) && TryStrToInt(raw.substr(4, 2), m) &&
        TryStrToInt(raw.substr(6, 2), d) &&
        TryEncodeDate(static_cast<Word>(y), static_cast<Word>(m), static_cast<Word>(d), date))
        return DateToStr(date);
    return raw; // not a date: show the stored text as it is
}

void TDBDateTimeCombo::TextToField(TField* field, const AnsiString& text) {
    AnsiString t = Trim(text);
    // Blank text makes the field null rather than an empty string.
    if (t.empty()) {
        field->Clear();
        return;
    }
    TDateTime date = StrToDate(t); // EConvertError for a non-date keeps the record unchanged
    if (!isStringField(field)) {
        field->SetAsDateTime(date);
        return;
    }
    // The yyyymmdd form written back is the 8-digit layout that FieldToText parses, so a string
    // field round-trips through the combo.
    field->SetAsString(FormatDateTime("yyyymmdd", date));
}

// ---- TDBMemo ---------------------------------------------------------------------------------

TDBMemo::TDBMemo(TComponent* owner)
    : TCustomMemo(owner), m_link(std::make_unique<TFieldDataLink>()) {
    bindTextLink<&TDBMemo::dataChange, &TDBMemo::editingChange, &TDBMemo::updateData>(*m_link,
                                                                                      this);
    updateReadOnly();
}

TDBMemo::~TDBMemo() {
    unbindTextLink(*m_link);
}

void TDBMemo::SetDataSource(TDataSource* source) {
    linkSource(this, *m_link, source);
    showField();
}

void TDBMemo::SetReadOnly(bool v) {
    m_link->SetReadOnly(v);
    updateReadOnly();
}

void TDBMemo::Notification(TComponent* component, TOperation operation) {
    TCustomMemo::Notification(component, operation);
    forgetFreedSource(*m_link, component, operation);
}

void TDBMemo::updateReadOnly() {
    TCustomEdit::SetReadOnly(!m_link->CanModify());
}

void TDBMemo::showField() {
    TField* field = m_link->Field();
    m_showing = true;
    // The memo always shows AsString, with no separate display form, so editingChange reloads the
    // same text.
    SetText(field ? field->AsString() : AnsiString());
    SetModified(false);
    m_showing = false;
    updateReadOnly();
}

void TDBMemo::dataChange(TObject*) {
    showField();
}

void TDBMemo::editingChange(TObject*) {
    if (!m_link->IsModified())
        showField();
    updateReadOnly();
}

void TDBMemo::updateData(TObject*) {
    if (TField* field = m_link->Field())
        field->SetAsString(Text());
}

void TDBMemo::Change() {
    if (!m_showing && !takeTypedChange(*m_link, *this, m_showing)) {
        showField();
        return;
    }
    TCustomMemo::Change();
}

void TDBMemo::DoKeyDown(Word& key, TShiftState shift) {
    TCustomMemo::DoKeyDown(key, shift);
    // Only the link is reset here; unlike TDBEdit::Reset, no text is selected afterwards.
    editKeyDown(*m_link, key, shift, [this] { m_link->Reset(); });
}

void TDBMemo::DoKeyPress(char& key) {
    TCustomMemo::DoKeyPress(key);
    unsigned char c = static_cast<unsigned char>(key);
    // Enter ('\r') also counts, because in a memo it inserts a line break and so changes the text.
    if ((c >= 32 || key == '\b' || key == '\r') && m_link->Field() && !startEdit(*m_link))
        key = 0;
}

void TDBMemo::DoExit() {
    // Unlike TDBEdit, there is no ValidateEdit step, since the memo has no edit mask.
    if (m_link->Active())
        m_link->UpdateRecord();
    TCustomMemo::DoExit();
}

// ---- TDBCheckBox -----------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(TComponent* owner)
    : TCheckBox(owner), m_link(std::make_unique<TFieldDataLink>()) {
    m_link->SetControl(this);
    m_link->OnDataChange = TNotifyEvent::bind<&TDBCheckBox::dataChange>(this);
    // No OnEditingChange handler is bound, so entering edit mode reaches the box only through
    // dataChange.
    m_link->OnUpdateData = TNotifyEvent::bind<&TDBCheckBox::updateData>(this);
}

TDBCheckBox::~TDBCheckBox() {
    m_link->OnDataChange = {};
    m_link->OnUpdateData = {};
}

void TDBCheckBox::SetDataSource(TDataSource* source) {
    linkSource(this, *m_link, source);
}

void TDBCheckBox::SetValueChecked(std::string_view v) {
    m_valueChecked = AnsiString(v);
    // Setting either list re-reads the field at once, so the box state follows the new values.
    dataChange(nullptr);
}

void TDBCheckBox::SetValueUnchecked(std::string_view v) {
    m_valueUnchecked = AnsiString(v);
    dataChange(nullptr);
}

void TDBCheckBox::Notification(TComponent* component, TOperation operation) {
    TCheckBox::Notification(component, operation);
    forgetFreedSource(*m_link, component, operation);
}

void TDBCheckBox::dataChange(TObject*) {
    TField* field = m_link->Field();
    TCheckBoxState state = cbUnchecked;
    if (field) {
        // Null gives grayed; a boolean field uses its value. Otherwise the text is tested against
        // ValueChecked first, so a text in both lists counts as checked, and a text in neither
        // list is grayed. With ValueChecked "Y;J", the field text "j" gives checked.
        if (field->IsNull())
            state = cbGrayed;
        else if (field->DataType() == ftBoolean)
            state = field->AsBoolean() ? cbChecked : cbUnchecked;
        else if (MatchesValueList(field->Text(), m_valueChecked))
            state = cbChecked;
        else if (MatchesValueList(field->Text(), m_valueUnchecked))
            state = cbUnchecked;
        else
            state = cbGrayed;
    }
    // Setting m_showing keeps Click from taking a state set here for a user toggle.
    m_showing = true;
    SetState(state);
    m_showing = false;
}

void TDBCheckBox::Click() {
    if (!m_showing && m_link->Field()) {
        // The user toggled: the record must be editable, else the box goes back. Entering
        // edit mode shows the field again, so the new state is put back afterwards.
        TCheckBoxState wanted = State();
        if (startEdit(*m_link)) {
            m_showing = true;
            SetState(wanted);
            m_showing = false;
            // Modified is called after the wanted state is restored, so the later updateData
            // writes the user's choice.
            m_link->Modified();
        } else {
            // The field's state is shown again and the return skips TCheckBox::Click, so OnClick
            // does not fire for the refused toggle.
            dataChange(nullptr);
            return;
        }
    }
    TCheckBox::Click();
}

void TDBCheckBox::updateData(TObject*) {
    TField* field = m_link->Field();
    if (!field)
        return;
    // Grayed clears the field to null. A non-boolean field gets the first entry of the matching
    // list through SetText, and an empty list writes empty text.
    if (State() == cbGrayed)
        field->Clear();
    else if (field->DataType() == ftBoolean)
        field->SetAsBoolean(Checked());
    else
        field->SetText(firstValue(Checked() ? m_valueChecked : m_valueUnchecked));
}

void TDBCheckBox::DoExit() {
    if (m_link->Active())
        m_link->UpdateRecord();
    TCheckBox::DoExit();
}

// ---- TDBRadioGroup ---------------------------------------------------------------------------

TDBRadioGroup::TDBRadioGroup(TComponent* owner)
    : TCustomRadioGroup(owner), m_link(std::make_unique<TFieldDataLink>()),
      m_values(std::make_unique<TStringList>()) {
    m_link->SetControl(this);
    m_link->OnDataChange = TNotifyEvent::bind<&TDBRadioGroup::dataChange>(this);
    m_link->OnUpdateData = TNotifyEvent::bind<&TDBRadioGroup::updateData>(this);
    // Any edit of the Values list re-matches the selection against the field.
    m_values->OnChange = TNotifyEvent::bind<&TDBRadioGroup::dataChange>(this);
}

TDBRadioGroup::~TDBRadioGroup() {
    m_link->OnDataChange = {};
    m_link->OnUpdateData = {};
    m_values->OnChange = {};
}

void TDBRadioGroup::SetDataSource(TDataSource* source) {
    linkSource(this, *m_link, source);
}

void TDBRadioGroup::Notification(TComponent* component, TOperation operation) {
    TCustomRadioGroup::Notification(component, operation);
    forgetFreedSource(*m_link, component, operation);
}

bool TDBRadioGroup::CanModify() const {
    return m_link->CanModify();
}

AnsiString TDBRadioGroup::valueOf(int index) const {
    // An index out of range, including -1 for no selection, gives an empty string. With items A,
    // B, C and values x, y, index 2 gives "C".
    if (index < 0 || index >= Items()->Count())
        return {};
    return index < m_values->Count() ? m_values->Strings(index) : Items()->Strings(index);
}

AnsiString TDBRadioGroup::Value() const {
    return valueOf(ItemIndex());
}

void TDBRadioGroup::dataChange(TObject*) {
    int found = -1;
    if (TField* field = m_link->Field(); field && !field->IsNull()) {
        AnsiString text = field->Text();
        // The comparison with the field text is exact, and the first matching button wins; a null
        // field or no match selects no button (-1).
        for (int i = 0; i < Items()->Count() && found < 0; ++i)
            if (valueOf(i) == text)
                found = i;
    }
    m_showing = true;
    SetItemIndex(found);
    m_showing = false;
}

void TDBRadioGroup::Click() {
    if (!m_showing && m_link->Field()) {
        int wanted = ItemIndex();
        // The index is read before startEdit because edit mode fires dataChange, which re-selects
        // from the field.
        if (!startEdit(*m_link)) {
            dataChange(nullptr);
            return;
        }
        m_showing = true;
        SetItemIndex(wanted);
        m_showing = false;
        m_link->Modified();
    }
    TCustomRadioGroup::Click();
}

void TDBRadioGroup::updateData(TObject*) {
    TField* field = m_link->Field();
    if (!field)
        return;
    // With no button selected the field is cleared to null; otherwise the selected value is
    // written as text.
    if (ItemIndex() < 0)
        field->Clear();
    else
        field->SetText(Value());
}

void TDBRadioGroup::DoExit() {
    if (m_link->Active())
        m_link->UpdateRecord();
    TCustomRadioGroup::DoExit();
}

// ---- TDBComboBox -----------------------------------------------------------------------------

TDBComboBox::TDBComboBox(TComponent* owner)
    : TCustomComboBox(owner), m_link(std::make_unique<TFieldDataLink>()),
      m_mapItems(std::make_unique<TStringList>()) {
    m_link->SetControl(this);
    m_link->OnDataChange = TNotifyEvent::bind<&TDBComboBox::dataChange>(this);
    m_link->OnUpdateData = TNotifyEvent::bind<&TDBComboBox::updateData>(this);
    m_mapItems->OnChange = TNotifyEvent::bind<&TDBComboBox::itemsChanged>(this);
}

TDBComboBox::~TDBComboBox() {
    m_link->OnDataChange = {};
    m_link->OnUpdateData = {};
    m_mapItems->OnChange = {};
}

void TDBComboBox::SetDataSource(TDataSource* source) {
    linkSource(this, *m_link, source);
}

void TDBComboBox::Notification(TComponent* component, TOperation operation) {
    TCustomComboBox::Notification(component, operation);
    forgetFreedSource(*m_link, component, operation);
}

namespace {

// Returns the text before the first tab, or the whole line when it has none: "Red\tR" gives "Red".
std::string_view displayPart(std::string_view line) {
    return line.substr(0, line.find('\t'));
}

// Returns the text after the first tab; a line without a tab is its own code, so "Red" is both
// display and code.
std::string_view codePart(std::string_view line) {
    std::size_t tab = line.find('\t');
    return tab == std::string_view::npos ? line : line.substr(tab + 1);
}

} // namespace

AnsiString TDBComboBox::codeAt(int index) const {
    if (index < 0 || index >= m_mapItems->Count())
        return {};
    return AnsiString(codePart(m_mapItems->Strings(index)));
}

int TDBComboBox::IndexOfCode(std::string_view code) const {
    // Both sides are trimmed and then compared exactly, with case, so " R" matches an item coded
    // "R ". The first matching line wins, and -1 means no match.
    AnsiString wanted = Trim(code);
    for (int i = 0; i < m_mapItems->Count(); ++i)
        if (Trim(codePart(m_mapItems->Strings(i))) == wanted)
            return i;
    return -1;
}

AnsiString TDBComboBox::DisplayOfCode(std::string_view code) const {
    int i = IndexOfCode(code);
    // A code missing from the list is shown as it is.
    return i >= 0 ? AnsiString(displayPart(m_mapItems->Strings(i))) : AnsiString(code);
}

// Display texts are compared ignoring case. When nothing matches, the display text itself is
// returned as the code and *found is false. found may be null.
AnsiString TDBComboBox::CodeOfDisplay(std::string_view display, bool* found) const {
    for (int i = 0; i < m_mapItems->Count(); ++i)
        if (SameText(displayPart(m_mapItems->Strings(i)), display)) {
            if (found)
                *found = true;
            return codeAt(i);
        }
    if (found)
        *found = false;
    return AnsiString(display);
}

void TDBComboBox::itemsChanged(TObject*) {
    // The visible items are rebuilt from the display parts. m_showing keeps the resulting Change
    // calls from starting an edit, and BeginUpdate and EndUpdate batch the refill. dataChange then
    // re-selects the item for the field.
    TStrings* shown = TCustomComboBox::Items();
    m_showing = true;
    shown->BeginUpdate();
    shown->Clear();
    for (int i = 0; i < m_mapItems->Count(); ++i)
        shown->Add(displayPart(m_mapItems->Strings(i)));
    shown->EndUpdate();
    m_showing = false;
    dataChange(nullptr);
}

void TDBComboBox::dataChange(TObject*) {
    TField* field = m_link->Field();
    m_showing = true;
    // No field means no selection. A known code selects its item. An unknown code is shown as free
    // text unless the box is list-only or the code is blank; in those cases nothing is selected.
    if (!field) {
        SetItemIndex(-1);
    } else {
        AnsiString code = field->Text();
        int i = IndexOfCode(code);
        if (i >= 0)
            SetItemIndex(i);
        else if (IsListOnly() || Trim(code).empty())
            SetItemIndex(-1);
        else
            SetText(code);
    }
    m_showing = false;
}

void TDBComboBox::Change() {
    if (!m_showing && m_link->Field()) {
        // The index and text are captured before startEdit, since edit mode fires dataChange and
        // replaces them; they are put back under m_showing afterwards.
        if (!m_link->Editing()) {
            int index = ItemIndex();
            AnsiString text = Text();
            if (!startEdit(*m_link)) {
                dataChange(nullptr);
                return;
            }
            m_showing = true;
            if (index >= 0)
                SetItemIndex(index);
            else
                SetText(text);
            m_showing = false;
        }
        // Every user change marks the link modified, not only the first one.
        m_link->Modified();
    }
    TCustomComboBox::Change();
}

void TDBComboBox::updateData(TObject*) {
    TField* field = m_link->Field();
    if (!field)
        return;
    AnsiString code;
    // A selected item writes its code. Free text in a box that is not list-only is mapped back
    // through CodeOfDisplay, or kept as typed. A list-only box with no selection leaves code
    // empty, and an empty code clears the field to null.
    if (ItemIndex() >= 0)
        code = codeAt(ItemIndex());
    else if (!IsListOnly())
        code = CodeOfDisplay(Text());
    if (code.empty())
        field->Clear();
    else
        field->SetText(code);
}

void TDBComboBox::DoKeyDown(Word& key, TShiftState shift) {
    TCustomComboBox::DoKeyDown(key, shift);
    // Only Escape is handled here; Delete and paste keys get no edit check, unlike the text
    // controls.
    if (key == VK_ESCAPE && m_link->IsModified()) {
        m_link->Reset();
        key = 0;
    }
}

void TDBComboBox::DoExit() {
    if (m_link->Active())
        m_link->UpdateRecord();
    TCustomComboBox::DoExit();
}

} // namespace rt
