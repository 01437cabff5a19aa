#pragma once
// A tab strip whose tabs can all be one width: the page control's TabWidth.

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QSize>
#include <QTabBar>

namespace rt::qt {

// Gives every tab the width set (0: the width its text needs), as a "QTabBar::tab { width }"
// style sheet does, without a style sheet: setting one puts a style on the strip and on its
// scroll buttons, and every later paint goes through its rules.
class TabStrip : public QTabBar {
public:
    using QTabBar::QTabBar;

    int TabWidth() const { return m_tabWidth; }
    void SetTabWidth(int width) {
        if (width == m_tabWidth)
            return;
        m_tabWidth = width;
        // With tabs of one width the strip keeps the application's colours, not its parent's,
        // as a strip under a style sheet does.
        if (width > 0) {
            QPalette own = QApplication::palette(this);
            own.setResolveMask(~QPalette::ResolveMask(0));
            setPalette(own);
        } else {
            setPalette(QPalette());
        }
        // The strip lays its tabs out again, as after a change of style.
        QEvent change(QEvent::StyleChange);
        changeEvent(&change);
    }

protected:
    QSize tabSizeHint(int index) const override { return fixed(QTabBar::tabSizeHint(index)); }
    QSize minimumTabSizeHint(int index) const override {
        return fixed(QTabBar::minimumTabSizeHint(index));
    }

private:
    QSize fixed(QSize size) const {
        if (m_tabWidth > 0)
            size.setWidth(m_tabWidth);
        return size;
    }

    int m_tabWidth = 0;
};

} // namespace rt::qt
