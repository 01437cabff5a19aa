/*
 * Maps update kinds and reconcile actions to their enumerator names as text; any value outside the
 * listed cases falls through each switch and gets an empty string.
 */
#include "rt/data/Reconcile.h"

namespace rt {

const char* UpdateKindName(TUpdateKind kind) {
    switch (kind) {
    case ukModify:
        return "ukModify";
    case ukInsert:
        return "ukInsert";
    case ukDelete:
        return "ukDelete";
    }
    return "";
}

const char* ReconcileActionName(TReconcileAction action) {
    switch (action) {
    case raSkip:
        return "raSkip";
    case raAbort:
        return "raAbort";
    case raMerge:
        return "raMerge";
    case raCorrect:
        return "raCorrect";
    case raCancel:
        return "raCancel";
    case raRefresh:
        return "raRefresh";
    }
    return "";
}

} // namespace rt
