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
#include "ui/platform/failure_words.h"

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
        if (e.reason == FileReadError::NotAFile) throw Error(ErrorCode::NoFileThere, {}, e);
        if (e.reason == FileReadError::BrokenLink) throw Error(ErrorCode::LinkToNothing, {}, e);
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

FridgeDocument::FridgeDocument(std::function<std::string()> folder, DateContext dates, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), dates_(std::move(dates)),
      store_([folder = folder_] { return foodStorePath(folder()); }, dates_.clock) {}

FridgeDocument::FridgeDocument(const std::string& folder, DateContext dates, QObject* parent)
    : FridgeDocument([folder] { return folder; }, std::move(dates), parent) {}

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

void FridgeDocument::writeSettingsFile(const SettingsList& settings, std::string& setAside) {
    const std::string path = settingsPath();
    if (saveCheck_) saveCheck_(path);
    if (settingsUnread_) {
        // Moved by its name, never opened: a FIFO or a device stays whole under its new name.
        setAside = entryAt(path) ? moveAside(path, "damaged", now()) : std::string();
        settingsUnread_ = false;
    }
    writeWholeFile(path, settings.serialize(), setAside);
}

void FridgeDocument::tellSetAside(const SetAside& setAside) {
    auto native = [](const std::string& path) { return QString::fromLocal8Bit(path.data(), qsizetype(path.size())); };
    if (!setAside.settings.empty()) emit settingsSetAside(native(setAside.settings));
    if (!setAside.store.empty()) emit storeSetAside(native(setAside.store));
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

template <class Write> void FridgeDocument::writing(Write&& write) {
    const std::lock_guard<std::mutex> oneAtATime(writingFiles_);
    write();
}

void FridgeDocument::putPosition(SettingsList& settings, QPoint position, const ListWindowGeometry* listWindow) {
    settings.setValue("Left", std::to_string(position.x()));
    settings.setValue("Top", std::to_string(position.y()));
    if (!listWindow) return;
    if (listWindow->size) {
        settings.setValue(kListWidth, std::to_string(listWindow->size->width()));
        settings.setValue(kListHeight, std::to_string(listWindow->size->height()));
    }
    if (listWindow->place) {
        settings.setValue(kListLeft, std::to_string(listWindow->place->x()));
        settings.setValue(kListTop, std::to_string(listWindow->place->y()));
    }
}

SettingsList FridgeDocument::settingsToSave(QPoint position, const ListWindowGeometry* listWindow,
                                            const foods::NameHistory& history, bool historyUnsaved) const {
    // The file as it stands, so that a save keeps whatever else it holds.
    SettingsList settings;
    readSettingsFile(settings);
    // A settings file that was no file gave no names: those in memory are all there are.
    if (historyUnsaved || settingsUnread_) history.writeTo(settings);
    putPosition(settings, position, listWindow);
    return settings;
}

void FridgeDocument::saveSettings() {
    const uint64_t generation = ++generation_;
    SetAside setAside;
    runThenAlways(
        [&] {
            writing([&] {
                writeSettingsFile(settingsToSave(position_, listWindowToSave(), history_, historyUnsaved_),
                                  setAside.settings);
                settingsWritten_ = std::max(settingsWritten_, generation);
            });
        },
        [&] { tellSetAside(setAside); });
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
    SetAside setAside;
    runThenAlways(
        [&] {
            writing([&] {
                readSettingsFile(settings);
                history_.writeTo(settings);
                writeSettingsFile(settings, setAside.settings);
            });
        },
        [&] { tellSetAside(setAside); });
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

void FridgeDocument::writeStore(const FridgeContents& contents, std::string& setAside) {
    store_.save(contents, [&setAside](const std::string& path) { setAside = path; });
}

void FridgeDocument::saveFoods() {
    const uint64_t generation = ++generation_;
    SetAside setAside;
    runThenAlways(
        [&] {
            writing([&] {
                writeStore(contents_, setAside.store);
                storeWritten_ = std::max(storeWritten_, generation);
            });
        },
        [&] { tellSetAside(setAside); });
}

std::string FridgeDocument::rescue(const FridgeContents& contents, QPoint position,
                                   const ListWindowGeometry* listWindow, const foods::NameHistory& history,
                                   bool historyUnsaved) const {
    return writeRescueCopy({{kSettingsFileName, rescueSettings(position, listWindow, history, historyUnsaved)},
                            {kFoodStoreFileName, writeFoodStore(contents)}},
                           now());
}

std::string FridgeDocument::rescueSettings(QPoint position, const ListWindowGeometry* listWindow,
                                           const foods::NameHistory& history, bool historyUnsaved) const {
    try {
        return settingsToSave(position, listWindow, history, historyUnsaved).serialize();
    } catch (const Error&) {
        // A settings file that cannot be read: its other lines are beyond reach, the position is not.
        SettingsList fresh;
        putPosition(fresh, position, listWindow);
        history.writeTo(fresh);
        return fresh.serialize();
    }
}

std::string FridgeDocument::rescue() const {
    return rescue(contents_, position_, listWindowToSave(), history_, historyUnsaved_);
}

std::string FridgeDocument::rescue(const Snapshot& snapshot) const {
    const ListWindowGeometry* listWindow = snapshot.listWindowChanged ? &snapshot.listWindow : nullptr;
    if (snapshot.store && snapshot.settings)
        return rescue(snapshot.contents, snapshot.position, listWindow, snapshot.history, snapshot.historyUnsaved);
    // Only the file that could not be written: the other one is where it belongs.
    if (snapshot.store) return writeRescueCopy({{kFoodStoreFileName, writeFoodStore(snapshot.contents)}}, now());
    return writeRescueCopy(
        {{kSettingsFileName, rescueSettings(snapshot.position, listWindow, snapshot.history, snapshot.historyUnsaved)}},
        now());
}

void FridgeDocument::saveAll() {
    saveSettings();
    saveFoods();
}

FridgeDocument::Shape FridgeDocument::shape() const {
    auto pixels = [](const ImageList& list) {
        return list.images.empty() ? size_t{0} : list.images.front().pixels.size();
    };
    return {contents_.foods.size(),    contents_.palette.size(),        contents_.icons32.images.size(),
            pixels(contents_.icons32), contents_.icons16.images.size(), pixels(contents_.icons16)};
}

std::unique_ptr<FridgeDocument::Snapshot> FridgeDocument::roomFor(const Shape& shape) {
    auto room = std::make_unique<Snapshot>();
    // A little more than now, so that the foods added meanwhile still fit.
    room->contents.foods.resize(shape.foods + shape.foods / 64 + 16);
    room->contents.palette.resize(shape.palette);
    auto shapeList = [](ImageList& list, size_t count, size_t pixels) {
        list.images.resize(count);
        for (Image& image : list.images)
            image.pixels.resize(pixels);
    };
    shapeList(room->contents.icons32, shape.icons32, shape.pixels32);
    shapeList(room->contents.icons16, shape.icons16, shape.pixels16);
    return room;
}

void FridgeDocument::takeSnapshot(Snapshot& into, bool store, bool settings) const {
    into.generation = ++generation_;
    into.store = store;
    into.settings = settings;
    if (store) into.contents = contents_;
    into.position = position_;
    into.listWindow = listWindow_;
    into.listWindowChanged = listWindowChanged_;
    into.history = history_;
    into.historyUnsaved = historyUnsaved_;
}

void FridgeDocument::writeSnapshot(const Snapshot& snapshot, SetAside& setAside) {
    // Each file is tried whatever became of the other; the first failure is told.
    std::exception_ptr failure;
    writing([&] {
        if (snapshot.settings && snapshot.generation > settingsWritten_) {
            try {
                writeSettingsFile(settingsToSave(snapshot.position,
                                                 snapshot.listWindowChanged ? &snapshot.listWindow : nullptr,
                                                 snapshot.history, snapshot.historyUnsaved),
                                  setAside.settings);
                settingsWritten_ = snapshot.generation;
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (snapshot.store && snapshot.generation > storeWritten_) {
            try {
                writeStore(snapshot.contents, setAside.store);
                storeWritten_ = snapshot.generation;
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
    });
    if (failure) std::rethrow_exception(failure);
}

std::string FridgeDocument::backupFailure() const {
    const std::lock_guard<std::mutex> oneAtATime(writingFiles_);
    return store_.backupError() ? fridgeText(*store_.backupError()) : std::string();
}

// ---- operations

void FridgeDocument::replaceContents(FridgeContents contents) {
    emit foodsAboutToBeReplaced();
    emit iconsAboutToBeReplaced();
    contents_ = std::move(contents);
    // A store written under another locale (a shell's LANG, an ssh session) keeps its dates readable here.
    dates_.storeFormat = foods::otherDateFormat(contents_.foods, dates_.format, dates_.thisYear());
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
    changing([&] { oldRows = sortKeys_.sort(contents_.foods, column); },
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
    // Statuses that hold already are no change: saving as you go would otherwise write the whole store at every
    // opening of the food list. A recompute stopped part-way may have changed some.
    bool anyChanged = true;
    changing([&] { anyChanged = foods::recomputeAll(contents_.foods, dates_); },
             [&] {
                 if (!anyChanged) return;
                 allFoodsChanged();
                 emit changed();
             });
}

void FridgeDocument::setColumnWidth(int column, int width) {
    std::vector<ListColumn>& columns = contents_.layout.foods.columns;
    if (column < 0 || size_t(column) >= columns.size() || columns[size_t(column)].width == width) return;
    columns[size_t(column)].width = width;
    emit listLayoutChanged();
}

void FridgeDocument::setListBounds(const QRect& foods, const QRect& palette) {
    auto put = [](const QRect& bounds, ListGeometry& into) {
        into.left = bounds.left();
        into.top = bounds.top();
        into.width = bounds.width();
        into.height = bounds.height();
    };
    const ListLayout before = contents_.layout;
    put(foods, contents_.layout.foods);
    put(palette, contents_.layout.palette);
    if (!(contents_.layout == before)) emit listLayoutChanged();
}

void FridgeDocument::setPosition(QPoint position) {
    if (position == position_) return;
    position_ = position;
    emit positionChanged();
}

void FridgeDocument::setListWindow(ListWindowGeometry geometry) {
    if (listWindowChanged_ && geometry.size == listWindow_.size && geometry.place == listWindow_.place) return;
    listWindow_ = std::move(geometry);
    listWindowChanged_ = true;
    emit listWindowChanged();
}

void FridgeDocument::addToNameHistory(std::string name) {
    history_.add(std::move(name));
    historyUnsaved_ = true;
    emit nameHistoryChanged();
}

} // namespace kivak::ui
