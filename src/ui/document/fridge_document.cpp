#include "ui/document/fridge_document.h"

#include <exception>
#include <numeric>

#include "core/formats/food_store.h"
#include "core/formats/settings.h"
#include "core/store/settings_file.h"
#include "core/system/files.h"
#include "core/system/paths.h"
#include "core/system/rescue.h"
#include "core/text/afterwards.h"
#include "core/text/clock.h"
#include "core/text/error.h"

namespace kivak::ui {

namespace {

// A view that heard "about to" hears the end too, however the change ends.
template <class Change, class After> void changing(Change&& change, After&& after) {
    runThenAlways(std::forward<Change>(change), std::forward<After>(after));
}

// Rethrows the failure being handled; a FIFO, a device or a link that leads nowhere is told as what it is,
// where "cannot open" alone would read as a damaged file.
[[noreturn]] void rethrowSayingWhat() {
    try {
        throw;
    } catch (const FileReadError& e) {
        if (e.reason == FileReadError::NotAFile)
            throw Error(e.what() + message("\nこれはﾌｧｲﾙではないので､読みも書き込みもしません"));
        if (e.reason == FileReadError::BrokenLink)
            throw Error(e.what() + message("\nこのﾘﾝｸの先にはﾌｧｲﾙがないので､読みも書き込みもしません"));
        throw;
    }
}

bool notAFile(const FileReadError& e) {
    return e.reason == FileReadError::NotAFile || e.reason == FileReadError::BrokenLink;
}

} // namespace

struct FridgeDocument::FoodsBeingRead {
    FridgeContents contents;
    std::exception_ptr failure;
};

FridgeDocument::FridgeDocument(std::function<std::string()> folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), store_([folder = folder_] { return foodStorePath(folder()); }) {}

FridgeDocument::FridgeDocument(const std::string& folder, QObject* parent)
    : FridgeDocument([folder] { return folder; }, parent) {}

std::string FridgeDocument::settingsPath() const {
    return settingsFilePath(folder_());
}

FridgeDocument::~FridgeDocument() {
    if (reader_.joinable()) reader_.join();
}

// ---- the settings file

bool FridgeDocument::readSettingsFile(SettingsList& settings) const {
    const std::string path = settingsPath();
    // What is no file is never opened again; the next save sets it aside. Nothing at all is no settings yet.
    if (settingsUnread_ || !entryAt(path)) return false;
    loadSettingsFile(settings, path);
    return true;
}

void FridgeDocument::writeSettingsFile(const SettingsList& settings) {
    const std::string path = settingsPath();
    if (saveCheck_) saveCheck_(path);
    if (settingsUnread_) {
        // Moved by its name, never opened: a FIFO or a device stays whole under its new name.
        const std::string setAside = entryAt(path) ? moveAside(path, "damaged", now()) : std::string();
        settingsUnread_ = false;
        if (!setAside.empty())
            emit settingsSetAside(QString::fromLocal8Bit(setAside.data(), qsizetype(setAside.size())));
    }
    writeWholeFile(path, settings.serialize());
}

void FridgeDocument::setSaveCheck(std::function<void(const std::string&)> check) {
    saveCheck_ = check;
    store_.checkBeforeWriting(std::move(check));
}

namespace {

// The food list window's size and place live in keys of their own, which the fridge's settings reader of old
// passes over and keeps. One that is missing or not a number leaves the window as it would be without them.
constexpr const char* kListWidth = "FoodListWidth";
constexpr const char* kListHeight = "FoodListHeight";
constexpr const char* kListLeft = "FoodListLeft";
constexpr const char* kListTop = "FoodListTop";

std::optional<int> optionalInt(const SettingsList& settings, const char* key) {
    try {
        return strToInt(settings.value(key));
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

void FridgeDocument::loadSettings() {
    SettingsList settings;
    try {
        if (!readSettingsFile(settings)) return;
    } catch (const FileReadError& e) {
        settingsUnread_ = notAFile(e);
        rethrowSayingWhat();
    }
    history_.readFrom(settings);
    emit nameHistoryChanged();
    // Before Left and Top, whose failure ends the reading.
    listWindow_ = {};
    const std::optional<int> width = optionalInt(settings, kListWidth), height = optionalInt(settings, kListHeight);
    if (width && height && *width > 0 && *height > 0) listWindow_.size = QSize(*width, *height);
    const std::optional<int> left = optionalInt(settings, kListLeft), top = optionalInt(settings, kListTop);
    if (left && top) listWindow_.place = QPoint(*left, *top);
    position_.setX(strToInt(settings.value("Left")));
    position_.setY(strToInt(settings.value("Top")));
}

void FridgeDocument::putPosition(SettingsList& settings) const {
    settings.setValue("Left", std::to_string(position_.x()));
    settings.setValue("Top", std::to_string(position_.y()));
    // Only once the window has been seen this run: until then the lines stay as they were read.
    if (!listWindowChanged_) return;
    if (listWindow_.size) {
        settings.setValue(kListWidth, std::to_string(listWindow_.size->width()));
        settings.setValue(kListHeight, std::to_string(listWindow_.size->height()));
    }
    if (listWindow_.place) {
        settings.setValue(kListLeft, std::to_string(listWindow_.place->x()));
        settings.setValue(kListTop, std::to_string(listWindow_.place->y()));
    }
}

SettingsList FridgeDocument::settingsToSave() const {
    // The file as it stands, so that a save keeps whatever else it holds.
    SettingsList settings;
    readSettingsFile(settings);
    // A settings file that was no file gave no names: those in memory are all there are.
    if (historyUnsaved_ || settingsUnread_) history_.writeTo(settings);
    putPosition(settings);
    return settings;
}

void FridgeDocument::saveSettings() {
    writeSettingsFile(settingsToSave());
    historyUnsaved_ = false;
}

void FridgeDocument::loadNameHistory() {
    // The names of a settings file that was no file are those in memory alone.
    if (settingsUnread_) return;
    history_ = {};
    changing(
        [&] {
            SettingsList settings;
            readSettingsFile(settings);
            history_.readFrom(settings);
        },
        [&] { emit nameHistoryChanged(); });
}

void FridgeDocument::saveNameHistory() {
    SettingsList settings;
    readSettingsFile(settings);
    history_.writeTo(settings);
    writeSettingsFile(settings);
    historyUnsaved_ = false;
    history_.readFrom(settings);
    emit nameHistoryChanged();
}

// ---- the food store

void FridgeDocument::loadFoods() {
    FridgeContents loaded = contents_;
    foodsLoaded_ = true;
    changing(
        [&] {
            try {
                store_.load(loaded);
            } catch (...) {
                rethrowSayingWhat();
            }
        },
        [&] { replaceContents(std::move(loaded)); });
}

void FridgeDocument::startLoadingFoods() {
    if (reader_.joinable() || foodsLoaded_) return;
    reading_ = std::make_unique<FoodsBeingRead>(FoodsBeingRead{contents_, {}});
    reader_ = std::thread([this, read = reading_.get()] {
        try {
            store_.load(read->contents);
        } catch (...) {
            read->failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [this] { emit storeRead(); }, Qt::QueuedConnection);
    });
}

void FridgeDocument::finishLoadingFoods() {
    if (!reader_.joinable()) {
        // Never begun: read now, so that nothing is saved over a store that was not read.
        if (!foodsLoaded_) loadFoods();
        return;
    }
    reader_.join();
    const std::unique_ptr<FoodsBeingRead> read = std::move(reading_);
    foodsLoaded_ = true;
    replaceContents(std::move(read->contents));
    if (!read->failure) return;
    try {
        std::rethrow_exception(read->failure);
    } catch (...) {
        rethrowSayingWhat();
    }
}

void FridgeDocument::saveFoods() {
    store_.save(contents_, [this](const std::string& setAside) {
        emit storeSetAside(QString::fromLocal8Bit(setAside.data(), qsizetype(setAside.size())));
    });
}

std::string FridgeDocument::rescue() const {
    std::string settings;
    try {
        settings = settingsToSave().serialize();
    } catch (const Error&) {
        // A settings file that cannot be read: its other lines are beyond reach, the position is not.
        SettingsList fresh;
        putPosition(fresh);
        history_.writeTo(fresh);
        settings = fresh.serialize();
    }
    return writeRescueCopy({{kSettingsFileName, settings}, {kFoodStoreFileName, writeFoodStore(contents_)}}, now());
}

void FridgeDocument::saveAll() {
    saveSettings();
    saveFoods();
}

// ---- operations

void FridgeDocument::replaceContents(FridgeContents contents) {
    emit foodsAboutToBeReplaced();
    emit iconsAboutToBeReplaced();
    contents_ = std::move(contents);
    foodIds_.resize(contents_.foods.size());
    std::iota(foodIds_.begin(), foodIds_.end(), FoodId{0});
    nextFoodId_ = FoodId(foodIds_.size());
    undoStack_.clear();
    emit iconsReplaced();
    emit foodsReplaced();
}

void FridgeDocument::allFoodsChanged() {
    if (!contents_.foods.empty()) emit foodsChanged(0, int(contents_.foods.size()) - 1);
}

void FridgeDocument::sortFoods(int column) {
    contents_.sortColumn = column;
    emit foodsAboutToBeReordered();
    std::vector<size_t> oldRows;
    changing([&] { oldRows = foods::sortByColumn(contents_.foods, column); },
             [&] {
                 if (!oldRows.empty()) {
                     std::vector<FoodId> ids(oldRows.size());
                     for (size_t row = 0; row < oldRows.size(); ++row)
                         ids[row] = foodIds_[oldRows[row]];
                     foodIds_ = std::move(ids);
                     ++order_;
                 }
                 emit foodsReordered(oldRows);
                 if (!oldRows.empty()) emit changed();
             });
}

void FridgeDocument::recomputeStatuses() {
    changing([&] { foods::recomputeAll(contents_.foods); },
             [&] {
                 allFoodsChanged();
                 emit changed();
             });
}

void FridgeDocument::setColumnWidth(int column, int width) {
    std::vector<ListColumn>& columns = contents_.layout.foods.columns;
    if (column >= 0 && size_t(column) < columns.size()) columns[size_t(column)].width = width;
}

void FridgeDocument::setListBounds(const QRect& foods, const QRect& palette) {
    auto put = [](const QRect& bounds, ListGeometry& into) {
        into.left = bounds.left();
        into.top = bounds.top();
        into.width = bounds.width();
        into.height = bounds.height();
    };
    put(foods, contents_.layout.foods);
    put(palette, contents_.layout.palette);
}

void FridgeDocument::addToNameHistory(std::string name) {
    history_.add(std::move(name));
    historyUnsaved_ = true;
    emit nameHistoryChanged();
}

} // namespace kivak::ui
