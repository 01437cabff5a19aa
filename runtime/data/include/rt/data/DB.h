#pragma once
// Enumerations and small types of the data layer, numbered as on the platform, and the data
// layer's exception class.

#include <cstdint>
#include <string_view>
#include <vector>

#include "rt/Alignment.h"
#include "rt/Exceptions.h"
#include "rt/TypInfo.h"
#include "rt/Types.h"

namespace rt {

RT_DECLARE_EXCEPTION(EDatabaseError, Exception);

// Raises EDatabaseError with message.
[[noreturn]] void DatabaseError(std::string_view message);

// What a dataset is doing with its current record.
enum TDataSetState {
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
    dsSetKey,
    dsCalcFields,
    dsFilter,
    dsNewValue,
    dsOldValue,
    dsCurValue,
    dsBlockRead,
    dsInternalCalc,
    dsOpening
};

// The type of a field's value, in the platform's order.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid
};

// The element names of TFieldType, for published properties.
const std::vector<AnsiString>& FieldTypeNames();

// Where a field's value comes from.
enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TLocateOption { loCaseInsensitive, loPartialKey };
using TLocateOptions = TSet<TLocateOption>;

// The change-log state of a record.
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

// What the provider may do with a field when it applies updates.
enum TProviderFlag { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TProviderFlags = TSet<TProviderFlag>;

enum TFieldAttribute { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using TFieldAttributes = TSet<TFieldAttribute>;

enum TIndexOption {
    ixPrimary,
    ixUnique,
    ixDescending,
    ixCaseInsensitive,
    ixExpression,
    ixNonMaintained
};
using TIndexOptions = TSet<TIndexOption>;

// Which record a record fetch asks for.
enum TGetMode { gmCurrent, gmNext, gmPrior };

// The answer of OnPostError/OnDeleteError handlers.
enum TDataAction { daFail, daAbort, daRetry };

// What a dataset tells its data links about.
enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
    deParentScroll
};

// Names a record independently of its position: the row identity of the record store.
// Zero is no bookmark.
struct TBookmark {
    std::uint64_t Id = 0;
    explicit operator bool() const { return Id != 0; }
    friend bool operator==(TBookmark, TBookmark) = default;
};

} // namespace rt
