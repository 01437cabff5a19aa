#pragma once
// The item view a list's widget shows.

class QAbstractItemView;
class QWidget;

namespace rt::qt {

// The widget itself when it is an item view (a list box), else the one of its item views not
// hidden (a list view holds one for each style); nullptr when there is none.
QAbstractItemView* ShownItemView(QWidget* widget);

} // namespace rt::qt
