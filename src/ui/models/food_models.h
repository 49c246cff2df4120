#pragma once
// The food list window's two lists as Qt sees them: item models over the document, and the two views, which
// differ from Qt's own only in reporting a double click wherever it lands.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <vector>

#include "core/model.h"

namespace kivak::ui {

// The mime type of a drag that starts in the icon palette; it carries the dragged palette rows.
inline const QString kPaletteIconsMimeType = QStringLiteral("application/x-zumelto-palette-icons");

class FridgeDocument;

// The foods, one row each: the name with the status ball and small icon, then the purchase text, the
// best-before text and the memo. Only the name can be edited in place. Rows follow the document's signals.
class FoodTableModel : public QAbstractTableModel {
public:
    FoodTableModel(FridgeDocument& document, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The column 0 picture: status ball and small icon side by side, each 16x16, transparent where absent.
    static QSize decorationSize() { return {32, 16}; }

private:
    void reorder(const std::vector<size_t>& oldRows);
    QPixmap decoration(const Food& food) const;

    FridgeDocument& document_;
    mutable QHash<qint64, QPixmap> decorations_;
};

// The palette icons in a row-wrapping icon view: the 32x32 icon with its caption, which can be edited in place.
class PaletteModel : public QAbstractListModel {
public:
    PaletteModel(FridgeDocument& document, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    FridgeDocument& document_;
    mutable QHash<int, QPixmap> icons_;
};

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

} // namespace kivak::ui

// The food list's report view and the palette's icon view (named in the window's layout).
class FoodTreeView : public kivak::ui::DoubleClickView<QTreeView> {
public:
    using DoubleClickView::DoubleClickView;
};

class PaletteView : public kivak::ui::DoubleClickView<QListView> {
public:
    using DoubleClickView::DoubleClickView;
};
