#pragma once
// TStrings (the abstract list of lines with objects, name=value access and text forms) and
// TStringList (the list kept in memory, optionally sorted), with the platform's semantics:
// comparisons ignore case (AnsiCompareText), Text ends every line with CRLF, CommaText quotes
// items holding blanks, quotes or commas, index errors raise EStringListError.
//
// Deliberate differences from the platform:
// - there is no CaseSensitive property (the platform version we follow has none): IndexOf,
//   IndexOfName, Find and Sort always ignore case;
// - SetText keeps NUL bytes as part of a line (the platform stops at the first NUL);
// - ValueFromIndex of a line without '=' is "" (later platform versions return the line minus
//   its first character);
// - Comma/DelimitedText: a delimiter at the very end adds an empty last item (as later platform
//   versions do), so lists with an empty last item read back whole; an unterminated quoted item
//   runs to the end of the text (the platform drops its last character);
// - CustomSort also stops cleanly with a comparison that is not consistent;
// - Assign from the list itself leaves it as it is (the platform empties it);
// - TStringList does not own its objects (neither does the platform version we follow).

#include <functional>
#include <string_view>
#include <vector>

#include "rt/Events.h"
#include "rt/Persistent.h"
#include "rt/Types.h"

namespace rt {

class TStringList;

// What a sorted TStringList does when a string that is already there is added.
enum TDuplicates { dupIgnore, dupAccept, dupError };

// Order of two items of a list for CustomSort: < 0, 0 or > 0.
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;

// The abstract list of strings, each with an associated object (not owned).
class TStrings : public TPersistent {
    RT_CLASS(TStrings, TPersistent)
public:
    // Number of lines.
    int Count() const { return GetCount(); }
    // The line at index; EStringListError "List index out of bounds (<index>)" when outside.
    AnsiString Strings(int index) const { return Get(index); }
    void SetStrings(int index, std::string_view s) { Put(index, s); }
    AnsiString operator[](int index) const { return Get(index); }
    // The object attached to the line at index.
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* object) { PutObject(index, object); }

    // Appends s (sorted lists insert it in order); returns its index.
    virtual int Add(std::string_view s);
    // Add, then attaches object to the line.
    virtual int AddObject(std::string_view s, TObject* object);
    // Add without the index.
    void Append(std::string_view s) { Add(s); }
    // Adds every line of strings with its object.
    virtual void AddStrings(const TStrings* strings);
    // Copies lines and objects from another TStrings; other sources as TPersistent does.
    void Assign(const TPersistent* source) override;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Exchange(int index1, int index2);
    virtual void Insert(int index, std::string_view s) = 0;
    void InsertObject(int index, std::string_view s, TObject* object);
    // Moves the line at curIndex (with its object) so that it ends at newIndex.
    virtual void Move(int curIndex, int newIndex);
    // Same count and the same lines, compared case-sensitively.
    bool Equals(const TStrings* strings) const;

    // Index of the first line equal to s ignoring case, or -1.
    virtual int IndexOf(std::string_view s) const;
    // Index of the first "name=..." line whose name equals name ignoring case, or -1.
    int IndexOfName(std::string_view name) const;
    // Index of the first line carrying object, or -1.
    int IndexOfObject(const TObject* object) const;

    // The part before the first '=' of the line at index ("" without '=').
    AnsiString Names(int index) const;
    // The part after the first '=' of the line named name, "" when there is none.
    AnsiString Values(std::string_view name) const;
    // Sets the value of the line named name (adding "name=value" if missing); an empty value
    // removes the line.
    void SetValues(std::string_view name, std::string_view value);
    // The part after the first '=' of the line at index.
    AnsiString ValueFromIndex(int index) const;

    // The lines, each followed by CRLF.
    AnsiString Text() const { return GetTextStr(); }
    AnsiString GetText() const { return GetTextStr(); }
    // Replaces the lines by those of text, split at CRLF, LF or CR.
    void SetText(std::string_view text) { SetTextStr(text); }
    virtual AnsiString GetTextStr() const;
    virtual void SetTextStr(std::string_view text);

    // The lines joined by ',', items with blanks, quotes or commas in double quotes.
    AnsiString CommaText() const;
    // Replaces the lines by the items of text, split at commas and blanks outside quotes.
    void SetCommaText(std::string_view text);
    // As CommaText, with Delimiter and QuoteChar.
    AnsiString DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    char Delimiter() const { return m_delimiter; }
    void SetDelimiter(char delimiter) { m_delimiter = delimiter; }
    char QuoteChar() const { return m_quoteChar; }
    void SetQuoteChar(char quote) { m_quoteChar = quote; }

    // Groups changes: change notifications go out once, at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }
    // Runs body between BeginUpdate and EndUpdate, ending the update also when body throws.
    template <class F> void Updating(F&& body) {
        BeginUpdate();
        try {
            body();
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    }

    // Replaces the lines by the file's text, bytes as they are; EFOpenError
    // "Cannot open file <name>" when it cannot be read.
    virtual void LoadFromFile(std::string_view fileName);
    // Writes Text; EFCreateError "Cannot create file <name>" when it cannot be written.
    virtual void SaveToFile(std::string_view fileName) const;

protected:
    virtual AnsiString Get(int index) const = 0;
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int index) const;
    virtual void Put(int index, std::string_view s);
    virtual void PutObject(int index, TObject* object);
    // Called by the outermost BeginUpdate (true) and EndUpdate (false).
    virtual void SetUpdateState(bool updating);
    // Raises EStringListError "List index out of bounds (<index>)".
    [[noreturn]] static void IndexError(int index);

private:
    AnsiString joinDelimited(char delimiter, char quote) const;
    void splitDelimited(std::string_view text, char delimiter, char quote);

    int m_updateCount = 0;
    char m_delimiter = ',';
    char m_quoteChar = '"';
};

// The list of strings kept in memory.
class TStringList : public TStrings {
    RT_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    // Sorted lists insert s in order, following Duplicates (EStringListError
    // "String list does not allow duplicates" for dupError).
    int Add(std::string_view s) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    // Binary search ignoring case (the list must be sorted). Returns whether s is there and the
    // index where it is or would be inserted.
    virtual bool Find(std::string_view s, int& index) const;
    int IndexOf(std::string_view s) const override;
    // EStringListError "Operation not allowed on sorted string list" on sorted lists.
    void Insert(int index, std::string_view s) override;
    // Sorts by AnsiCompareText (no effect on a list that is already Sorted).
    virtual void Sort();
    // Sorts with compare (no effect on a list that is already Sorted).
    virtual void CustomSort(const TStringListSortCompare& compare);

    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }
    bool Sorted() const { return m_sorted; }
    // Setting true sorts the list.
    void SetSorted(bool sorted);
    int Capacity() const { return static_cast<int>(m_items.capacity()); }
    // EStringListError "List capacity out of bounds (<n>)" below Count.
    void SetCapacity(int capacity);

    // After a change (not while updating).
    TNotifyEvent OnChange;
    // Before a change (not while updating).
    TNotifyEvent OnChanging;

protected:
    AnsiString Get(int index) const override;
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    TObject* GetObject(int index) const override;
    void Put(int index, std::string_view s) override;
    void PutObject(int index, TObject* object) override;
    void SetUpdateState(bool updating) override;
    virtual void Changed();
    virtual void Changing();

private:
    struct Item {
        AnsiString string;
        TObject* object = nullptr; // not owned
    };

    void checkIndex(int index) const;
    void insertItem(int index, std::string_view s);
    void quickSort(int left, int right, const TStringListSortCompare& compare);

    std::vector<Item> m_items;
    TDuplicates m_duplicates = dupIgnore;
    bool m_sorted = false;
};

} // namespace rt
