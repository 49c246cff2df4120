#pragma once
// The food list window's two views, which differ from Qt's own only in reporting a double click wherever it
// lands, the in-place editor of their texts, and the report list's look.
#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QPersistentModelIndex>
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

// 0, 1, or 2 for "two or more" selected rows: all that a click or a toolbar needs, without listing a large
// selection.
int selectedRowsUpToTwo(const QItemSelectionModel* selection);
inline int selectedRowsUpToTwo(const QAbstractItemView* view) {
    return selectedRowsUpToTwo(view->selectionModel());
}

// An item view that selects and edits as a desktop list view does, and reports a double click wherever it lands,
// on an item or on the empty area, once the view has settled the selection.
// - A plain click on an item inside a selection of several selects that item alone when the button comes up
//   without a drag (the press leaves the selection as it is, since it may start dragging them all).
// - A click starts the in-place editor only on the caption of the item that was already the only one selected
//   before the press, and only once the double-click interval has passed: a double click opens what it opens.
template <class View> class DoubleClickView : public View {
public:
    using View::View;
    std::function<void()> onDoubleClick;
    bool isEditing() const { return this->state() == QAbstractItemView::EditingState; }

protected:
    // Whether a point of the item is on its caption rather than on its pictures.
    virtual bool onCaption(const QModelIndex&, const QPoint&) const { return true; }

    void mousePressEvent(QMouseEvent* event) override {
        const QModelIndex index = this->indexAt(event->position().toPoint());
        const bool plainLeft =
            event->button() == Qt::LeftButton && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
        const QItemSelectionModel* selection = this->selectionModel();
        const bool onSelected = plainLeft && index.isValid() && selection && selection->isSelected(index);
        const int selected = onSelected ? selectedRowsUpToTwo(selection) : 0;
        soleBeforePress_ = selected == 1;
        pressedInsideSeveral_ = selected == 2 ? QPersistentModelIndex(index) : QPersistentModelIndex();
        pressPoint_ = event->position().toPoint();
        View::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint point = event->position().toPoint();
        const bool clickInsideSeveral = pressedInsideSeveral_.isValid() && event->button() == Qt::LeftButton &&
                                        this->indexAt(point) == QModelIndex(pressedInsideSeveral_) &&
                                        (point - pressPoint_).manhattanLength() < QApplication::startDragDistance();
        const QModelIndex clicked = pressedInsideSeveral_;
        pressedInsideSeveral_ = QPersistentModelIndex();
        View::mouseReleaseEvent(event);
        if (clickInsideSeveral && this->selectionModel())
            this->selectionModel()->setCurrentIndex(clicked,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    bool edit(const QModelIndex& index, QAbstractItemView::EditTrigger trigger, QEvent* event) override {
        if (trigger == QAbstractItemView::SelectedClicked) {
            const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
            if (!soleBeforePress_ || !mouse || !onCaption(index, mouse->position().toPoint())) return false;
        }
        return View::edit(index, trigger, event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        View::mouseDoubleClickEvent(event);
        if (onDoubleClick) onDoubleClick();
    }

private:
    bool soleBeforePress_ = false;
    QPersistentModelIndex pressedInsideSeveral_;
    QPoint pressPoint_;
};

// The food list's report view and the palette's icon view (named in the window's layout).
class FoodTreeView : public DoubleClickView<QTreeView> {
public:
    using DoubleClickView::DoubleClickView;

protected:
    // The name, right of the status ball and the food's icon.
    bool onCaption(const QModelIndex& index, const QPoint& point) const override;
};

class PaletteView : public DoubleClickView<QListView> {
public:
    using DoubleClickView::DoubleClickView;
};

} // namespace kivak::ui
