#pragma once
// What a client dataset's OnReconcileError handler sees when the provider refused a change
// while applying updates, and the actions it can answer with (in the platform's order).
//
// Inside the handler the dataset is positioned on the refused row (a refused delete is shown
// again for the handler's duration), the fields' OldValue is the row as fetched, Value the
// user's change, and CurValue the row as the server holds it now (Null when the server sent
// no row, e.g. for a refused insert).

#include <string_view>

#include "rt/Events.h"
#include "rt/data/DB.h"

namespace rt {

class TClientDataSet;

// The kind of change a delta entry carries, the platform's TUpdateKind.
enum TUpdateKind { ukModify, ukInsert, ukDelete };

// The handler's answer for one refused row:
// raSkip keeps the row's change in the log (the default);
// raAbort keeps this and every later refused row's change and stops reconciling;
// raMerge takes the server's values for the fields the user did not change, keeps the user's
//   for the others, and keeps the row changed against the server's row so it can be re-applied;
// raCorrect keeps the row's values as the handler corrected them (still changed);
// raCancel reverts the row to its original values and drops its change;
// raRefresh drops the change and takes the server's current row as the fetched row.
enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

// The element names of TUpdateKind and TReconcileAction, for messages and logs.
const char* UpdateKindName(TUpdateKind kind);
const char* ReconcileActionName(TReconcileAction action);

// The server's refusal of one change.
class EReconcileError : public EDatabaseError {
public:
    EReconcileError(AnsiString message, int errorCode, int previousError, AnsiString context)
        : EDatabaseError(std::move(message)), m_errorCode(errorCode),
          m_previousError(previousError), m_context(std::move(context)) {}
    const char* ClassName() const override { return "EReconcileError"; }
    int ErrorCode() const { return m_errorCode; }
    int PreviousError() const { return m_previousError; }
    // What the server was doing (e.g. the statement).
    const AnsiString& Context() const { return m_context; }

private:
    int m_errorCode;
    int m_previousError;
    AnsiString m_context;
};

using TReconcileErrorEvent = TEvent<void(TClientDataSet* DataSet, EReconcileError* E,
                                         TUpdateKind UpdateKind, TReconcileAction& Action)>;

} // namespace rt
