#pragma once
// The food list window's two views, which differ from Qt's own only in reporting a double click wherever it
// lands, the in-place editor of their texts, and the report list's look.
#include <QListView>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>

namespace kivak::ui {

// The in-place editor of names and captions: no longer than 255 bytes of code page 932, the most the food
// store keeps of a text.
class CaptionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The report list's names. The status ball keeps its colours on a selected row, focused or not, since its colour
// is its meaning; the food's own icon takes the selected look. The name keeps the gap from the icon that a
// Windows list view leaves.
class FoodNameDelegate : public CaptionDelegate {
    Q_OBJECT
public:
    using CaptionDelegate::CaptionDelegate;
    // Between the small icon's right edge and the name's first pixel.
    static constexpr int kNameGap = 4;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The palette's icons: a selected icon's picture is drawn half in the highlight colour, as a Windows icon
// view draws it, not only its caption.
class PaletteIconDelegate : public CaptionDelegate {
    Q_OBJECT
public:
    using CaptionDelegate::CaptionDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The report list's look, as a Windows list view draws it: cell texts one pixel from the column's edges, so that a
// full date fits a 75-pixel column, and the current row framed by a dotted line, never filled as if selected.
class ReportViewStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};

// An item view that reports a double click wherever it lands, on an item or on the empty area, once the view
// has settled the selection.
template <class View> class DoubleClickView : public View {
public:
    using View::View;
    std::function<void()> onDoubleClick;
    bool isEditing() const { return this->state() == QAbstractItemView::EditingState; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        View::mouseDoubleClickEvent(event);
        if (onDoubleClick) onDoubleClick();
    }
};

// The food list's report view and the palette's icon view (named in the window's layout).
class FoodTreeView : public DoubleClickView<QTreeView> {
public:
    using DoubleClickView::DoubleClickView;
};

class PaletteView : public DoubleClickView<QListView> {
public:
    using DoubleClickView::DoubleClickView;
};

} // namespace kivak::ui
