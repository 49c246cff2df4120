#pragma once
// The food list window's two lists as Qt sees them: item models over the document.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <vector>

#include "core/model/model.h"

namespace kivak::ui {

// The mime type of a drag that starts in the icon palette; it carries the dragged palette rows and which
// document's palette they are rows of.
inline const QString kPaletteIconsMimeType = QStringLiteral("application/x-zumelto-palette-icons");

class FridgeDocument;

// The foods, one row each: the name with the status ball and small icon, then the purchase text, the
// best-before text and the memo. Only the name can be edited in place. Rows follow the document's signals. Icons
// dragged from the same document's palette may be dropped anywhere on the list: one food each, at the end.
class FoodTableModel : public QAbstractTableModel {
public:
    FoodTableModel(FridgeDocument& document, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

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

} // namespace kivak::ui
