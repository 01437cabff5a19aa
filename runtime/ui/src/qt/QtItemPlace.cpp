// The items' places, read from the list's item view.

#include <QAbstractItemView>
#include <QListView>

#include "QtItemView.h"
#include "QtPeer.h"
#include "rt/ui/ItemPlace.h"

namespace rt {

namespace qt {

QAbstractItemView* ShownItemView(QWidget* widget) {
    auto* view = qobject_cast<QAbstractItemView*>(widget);
    for (QAbstractItemView* candidate : widget->findChildren<QAbstractItemView*>())
        if (!view && !candidate->isHidden())
            view = candidate;
    return view;
}

} // namespace qt

TItemPlace ItemPlaceAt(const TWinControl& list, int x, int y) {
    TItemPlace place;
    const ControlPeer* peer = list.Peer();
    auto* widget = peer ? static_cast<QWidget*>(peer->NativeWidget()) : nullptr;
    if (!widget)
        return place;
    QAbstractItemView* view = qt::ShownItemView(widget);
    if (!view)
        return place;
    const QModelIndex index = view->indexAt(QPoint(x, y));
    if (!index.isValid())
        return place;
    QWidget* area = view->viewport();
    QRect row = view->visualRect(index);
    // A list's item is as wide as its text; the row it shows in spans the list. A report's
    // item is its first column.
    if (qobject_cast<QListView*>(view))
        row = QRect(0, row.top(), area->width(), row.height());
    const QPoint topLeft = area->mapTo(widget, row.topLeft());
    place.Index = index.row();
    place.Row = {topLeft.x(), topLeft.y(), topLeft.x() + row.width(), topLeft.y() + row.height()};
    place.TextWidth = view->sizeHintForIndex(index).width();
    return place;
}

} // namespace rt
