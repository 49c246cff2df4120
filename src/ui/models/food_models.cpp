/*
 * Adapts one FridgeDocument to Qt's item views, as a table of foods and a list of palette icons.
 * The models keep no rows of their own: they read the document when asked and convert its code
 * page 932 text to and from QString. Edits and drops go to the document, and its signals drive the
 * insert, reset, layout and data notifications, so each "about to" signal must come before the
 * rows change. The palette model writes a drag's data and the food model reads it.
 */
#include "ui/models/food_models.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QPainter>
#include <optional>

#include "ui/document/fridge_document.h"
#include "ui/platform/app_services.h"
#include "ui/platform/pixmaps.h"
#include "ui/widgets/cp932_limit.h"

namespace kivak::ui {

namespace {

QPixmap pixmapOf(const ImageList& list, int index) {
    if (index < 0 || size_t(index) >= list.images.size()) return {};
    return QPixmap::fromImage(toQImage(list.images[size_t(index)]));
}

// The status ball in words, so that its colour is not all that tells it.
QString statusInWords(int32_t ball) {
    switch (ball) {
    case status::Fresh:
        return QStringLiteral("新鮮");
    case status::Near:
        return QStringLiteral("期限間近");
    case status::Expired:
        return QStringLiteral("期限切れ");
    default:
        return QStringLiteral("期限なし");
    }
}

// Which palette a drag's rows belong to: this process's document, not another fridge's with the same mime type.
quint64 paletteOwner(const FridgeDocument& document) {
    // The address tells the documents of one process apart; the process number, shifted into the
    // top 16 bits, does so for documents at the same address in two processes. The value has a
    // meaning only while the document lives.
    return quint64(reinterpret_cast<quintptr>(&document)) ^ (quint64(QCoreApplication::applicationPid()) << 48);
}

// The palette rows a drag carries, when it comes from this document's palette.
std::optional<std::vector<size_t>> droppedIcons(const QMimeData* data, const FridgeDocument& document) {
    if (!data || !data->hasFormat(kPaletteIconsMimeType)) return std::nullopt;
    QDataStream stream(data->data(kPaletteIconsMimeType));
    quint64 owner = 0;
    stream >> owner;
    if (stream.status() != QDataStream::Ok || owner != paletteOwner(document)) return std::nullopt;
    std::vector<size_t> rows;
    // No count precedes the rows, so reading runs to the end of the data. Leftover bytes too few
    // for a qint32 set the error status, and the whole drag is refused, not taken in part.
    for (qint32 row; !stream.atEnd();) {
        stream >> row;
        if (stream.status() != QDataStream::Ok) return std::nullopt;
        if (row >= 0) rows.push_back(size_t(row));
    }
    return rows;
}

} // namespace

// ---- foods

FoodTableModel::FoodTableModel(FridgeDocument& document, QObject* parent)
    : QAbstractTableModel(parent), document_(document) {
    // beginInsertRows() must run while rowCount() still gives the old number, since rowCount()
    // reads the document live; endInsertRows() follows once the foods are in.
    connect(&document, &FridgeDocument::foodsAboutToBeAppended, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&document, &FridgeDocument::foodsAppended, this, [this] { endInsertRows(); });
    connect(&document, &FridgeDocument::foodsAboutToBeReplaced, this, [this] { beginResetModel(); });
    connect(&document, &FridgeDocument::foodsReplaced, this, [this] { endResetModel(); });
    // Views store what they must keep as persistent indexes on this signal; reorder() then moves
    // those and emits the closing layoutChanged.
    connect(&document, &FridgeDocument::foodsAboutToBeReordered, this,
            [this] { emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint); });
    connect(&document, &FridgeDocument::foodsReordered, this, &FoodTableModel::reorder);
    connect(&document, &FridgeDocument::foodsChanged, this, [this](int first, int last) {
        // With no columns the last index would have column -1 and be invalid, so nothing is sent.
        if (columnCount() > 0) emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    });
    // Icon numbers may now mean other pictures; the rows that show them hear of it through foodsChanged.
    connect(&document, &FridgeDocument::iconsReplaced, this, [this] { decorations_.clear(); });
}

int FoodTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(document_.foods().size());
}

int FoodTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(document_.layout().foods.columns.size());
}

QVariant FoodTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= document_.foods().size()) return {};
    const Food& food = document_.foods()[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return fromCp932Bytes(foods::columnText(food, index.column()));
    case Qt::DecorationRole:
        if (index.column() == foods::NameColumn) return decoration(food);
        return {};
    // Qt's tree view gives screen readers a cell's text only, so the name carries the status too.
    case Qt::AccessibleTextRole:
        if (index.column() == foods::NameColumn)
            return fromCp932Bytes(food.name) + QStringLiteral(" ") + statusInWords(food.status);
        return {};
    case Qt::AccessibleDescriptionRole:
        if (index.column() == foods::NameColumn) return statusInWords(food.status);
        return {};
    default:
        return {};
    }
}

bool FoodTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() != foods::NameColumn ||
        size_t(index.row()) >= document_.foods().size())
        return false;
    // No dataChanged is emitted here; the model sends it only when the document reports
    // foodsChanged.
    document_.renameFood(size_t(index.row()), toCp932Bytes(value.toString()));
    return true;
}

QVariant FoodTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const std::vector<ListColumn>& columns = document_.layout().foods.columns;
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= columns.size()) return {};
    if (role == Qt::DisplayRole) return fromCp932Bytes(columns[size_t(section)].caption);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags FoodTableModel::flags(const QModelIndex& index) const {
    // Dropped icons go to the end wherever they land, on a food or beside the foods.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (index.column() == foods::NameColumn) result |= Qt::ItemIsEditable;
    return result;
}

QStringList FoodTableModel::mimeTypes() const {
    return {kPaletteIconsMimeType};
}

Qt::DropActions FoodTableModel::supportedDropActions() const {
    return Qt::CopyAction;
}

bool FoodTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&) const {
    // The place of the drop is ignored. The whole payload is decoded here, so a drag from another
    // document is refused while it still hovers.
    return action == Qt::CopyAction && droppedIcons(data, document_).has_value();
}

bool FoodTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                  const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent)) return false;
    const std::vector<size_t> icons = *droppedIcons(data, document_);
    return guarded([&] { document_.dropIcons(icons); });
}

void FoodTableModel::reorder(const std::vector<size_t>& oldRows) {
    if (!oldRows.empty()) {
        // Whatever is selected or current follows its food.
        std::vector<int> newRowOf(oldRows.size());
        // oldRows[row] is the former row of the food now at row, so this builds the inverse. With
        // oldRows {2, 0, 1}, newRowOf becomes {1, 2, 0}: the food from row 2 is now at row 0. It
        // relies on oldRows naming each old row once.
        for (size_t row = 0; row < oldRows.size(); ++row)
            newRowOf[oldRows[row]] = int(row);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before)
            after.append(this->index(newRowOf[size_t(index.row())], index.column()));
        changePersistentIndexList(before, after);
    }
    // Sent even when oldRows is empty, because the layoutAboutToBeChanged that went out before
    // needs its partner. Persistent indexes then keep their row numbers.
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QPixmap FoodTableModel::decoration(const Food& food) const {
    const ImageList& icons = document_.icons16();
    // Numbers out of range become -1 before the key is made, so such foods share the entry for an
    // absent icon, and no blank picture is cached under a number that a later icon may take.
    const int icon = food.icon >= 0 && size_t(food.icon) < icons.images.size() ? food.icon : -1;
    const int status = food.status >= 0 && food.status < kStatusBallCount ? food.status : -1;
    // The low byte holds the status plus one, the bits above it the icon: icon 3 with status 0
    // gives 3 * 256 + 1 = 769, and with no status 768. Without the plus one, a status of -1 would
    // set every bit and wipe out the icon number.
    const qint64 key = (qint64(icon) << 8) | qint64(status + 1);
    if (auto found = decorations_.constFind(key); found != decorations_.constEnd()) return *found;

    QPixmap composed(decorationSize());
    composed.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is put in the cache and returned, so
        // nothing is still painting on it when it is shared.
        QPainter painter(&composed);
        if (status >= 0) painter.drawPixmap(0, 0, statusBall(status));
        if (icon >= 0) painter.drawImage(QRect(16, 0, 16, 16), toQImage(icons.images[size_t(icon)]));
    }
    decorations_.insert(key, composed);
    return composed;
}

// ---- palette

PaletteModel::PaletteModel(FridgeDocument& document, QObject* parent)
    : QAbstractListModel(parent), document_(document) {
    connect(&document, &FridgeDocument::iconsAboutToBeAppended, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&document, &FridgeDocument::iconsAppended, this, [this] { endInsertRows(); });
    connect(&document, &FridgeDocument::iconsAboutToBeReplaced, this, [this] { beginResetModel(); });
    connect(&document, &FridgeDocument::iconsReplaced, this, [this] {
        // The cached pictures must go before the reset ends, as views may ask for decorations as
        // soon as endResetModel() runs.
        icons_.clear();
        endResetModel();
    });
    connect(&document, &FridgeDocument::iconChanged, this, [this](int row) {
        emit dataChanged(index(row, 0), index(row, 0), {Qt::DisplayRole, Qt::EditRole});
    });
}

int PaletteModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(document_.palette().size());
}

QVariant PaletteModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= document_.palette().size()) return {};
    const PaletteIcon& icon = document_.palette()[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return fromCp932Bytes(icon.caption);
    case Qt::DecorationRole: {
        // The key is the icon number, not the row, so palette rows with the same icon share one
        // pixmap.
        if (auto found = icons_.constFind(icon.icon); found != icons_.constEnd()) return *found;
        QPixmap pixmap = pixmapOf(document_.icons32(), icon.icon);
        icons_.insert(icon.icon, pixmap);
        return pixmap;
    }
    default:
        return {};
    }
}

bool PaletteModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || size_t(index.row()) >= document_.palette().size()) return false;
    document_.renameIcon(size_t(index.row()), toCp932Bytes(value.toString()));
    return true;
}

Qt::ItemFlags PaletteModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

QStringList PaletteModel::mimeTypes() const {
    return {kPaletteIconsMimeType};
}

QMimeData* PaletteModel::mimeData(const QModelIndexList& indexes) const {
    QByteArray rows;
    QDataStream stream(&rows, QIODevice::WriteOnly);
    // droppedIcons() reads this back in the same order and widths: 8 bytes of owner, then 4 bytes
    // a row. Dragging rows 0 and 5 gives 16 bytes.
    stream << paletteOwner(document_);
    for (const QModelIndex& index : indexes)
        if (index.isValid()) stream << qint32(index.row());
    auto* mime = new QMimeData;
    mime->setData(kPaletteIconsMimeType, rows);
    return mime;
}

// Copy only, since a view removes the dragged rows after a move and the palette must keep its
// icons.
Qt::DropActions PaletteModel::supportedDragActions() const {
    return Qt::CopyAction;
}

} // namespace kivak::ui
