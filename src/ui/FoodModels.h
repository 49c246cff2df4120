#pragma once
// The food list window's two lists as Qt sees them: item models over the core's food list state, and the two
// views, which differ from Qt's own only in reporting a double click wherever it lands.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <vector>

#include "core/model.h"

namespace kivak::ui {

// The mime type of a drag that starts in the icon palette; it carries the dragged palette rows.
inline const QString kPaletteIconsMimeType = QStringLiteral("application/x-zumelto-palette-icons");

// What both models share: they show the state in place, and every change the core makes to it runs through
// one of these so that the views hear of it.
template <class Base> class StateModel : public Base {
public:
    // Rows appended at the end.
    void appendRows(int count, const std::function<void()>& change) {
        forgetPictures();
        if (count <= 0) return change();
        const int first = this->rowCount();
        this->beginInsertRows({}, first, first + count - 1);
        change();
        this->endInsertRows();
    }
    // Any change that moves or removes rows.
    void replaceAll(const std::function<void()>& change) {
        this->beginResetModel();
        forgetPictures();
        try {
            change();
        } catch (...) {
            this->endResetModel();
            throw;
        }
        this->endResetModel();
    }

protected:
    StateModel(FoodListState& state, QObject* parent) : Base(parent), state_(state) {}
    // Drops the cached pictures, whose image indexes may now mean other images.
    virtual void forgetPictures() = 0;

    FoodListState& state_;
};

// The foods, one row each: the name with the status ball and small icon, then the purchase text, the
// best-before text and the memo. Only the name can be edited in place.
class FoodTableModel : public StateModel<QAbstractTableModel> {
public:
    FoodTableModel(FoodListState& state, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The column 0 picture: status ball and small icon side by side, each 16x16, transparent where absent.
    static QSize decorationSize() { return {32, 16}; }

    // Reorders the rows; whatever is selected or current follows its food.
    void rearrange(const std::function<void(std::vector<ListItem>&)>& sort);
    void rowsChanged(int first, int last); // texts, status or icon of existing rows
    void allRowsChanged();
    void iconsChanged(); // the small icons were renumbered or replaced

private:
    void forgetPictures() override { decorations_.clear(); }
    QPixmap decoration(const ListItem& food) const;

    mutable QHash<qint64, QPixmap> decorations_;
};

// The palette icons in a row-wrapping icon view: the 32x32 icon with its caption, which can be edited in place.
class PaletteModel : public StateModel<QAbstractListModel> {
public:
    PaletteModel(FoodListState& state, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    void forgetPictures() override { icons_.clear(); }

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
