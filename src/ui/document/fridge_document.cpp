#include "ui/document/fridge_document.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/files.h"
#include "core/food_store.h"
#include "core/paths.h"
#include "core/rescue.h"
#include "core/settings.h"

namespace kivak::ui {

namespace {

// Runs `after` however `change` ends, so that a view that heard "about to" always hears the end too.
template <class Change, class After> void changing(Change&& change, After&& after) {
    try {
        change();
    } catch (...) {
        after();
        throw;
    }
    after();
}

// The settings file as it stands now, so that a save keeps whatever else it holds.
SettingsList currentSettings() {
    SettingsList settings;
    const std::string path = settingsFilePath();
    if (fileExists(path)) settings.loadFromFile(path);
    return settings;
}

} // namespace

FridgeDocument::FridgeDocument(QObject* parent) : QObject(parent) {}

// ---- files

void FridgeDocument::loadSettings() {
    const std::string path = settingsFilePath();
    if (!fileExists(path)) return;
    SettingsList settings;
    settings.loadFromFile(path);
    history_.readFrom(settings);
    emit nameHistoryChanged();
    position_.setX(strToInt(settings.value("Left")));
    position_.setY(strToInt(settings.value("Top")));
}

void FridgeDocument::putPosition(SettingsList& settings) const {
    settings.setValue("Left", std::to_string(position_.x()));
    settings.setValue("Top", std::to_string(position_.y()));
}

std::string FridgeDocument::settingsToSave() const {
    SettingsList settings = currentSettings();
    putPosition(settings);
    return settings.serialize();
}

void FridgeDocument::saveSettings() {
    writeWholeFile(settingsFilePath(), settingsToSave());
}

void FridgeDocument::loadNameHistory() {
    history_ = {};
    changing([&] { history_.readFrom(currentSettings()); }, [&] { emit nameHistoryChanged(); });
}

void FridgeDocument::saveNameHistory() {
    SettingsList settings = currentSettings();
    history_.writeTo(settings);
    settings.saveToFile(settingsFilePath());
    history_.readFrom(settings);
    emit nameHistoryChanged();
}

void FridgeDocument::loadFoods() {
    FridgeContents loaded = contents_;
    foodsLoaded_ = true;
    try {
        changing([&] { loadFoodStoreFile(loaded); }, [&] { replaceContents(std::move(loaded)); });
    } catch (...) {
        storeUnread_ = fileExists(foodStorePath());
        throw;
    }
}

std::string FridgeDocument::storeToSave() {
    emit aboutToSaveFoods();
    return writeFoodStore(contents_);
}

void FridgeDocument::saveFoods() {
    // Built whole in memory first: a store that cannot be built never touches the file on disk.
    const std::string bytes = storeToSave();
    const std::string path = foodStorePath();
    if (storeUnread_) {
        // Renaming needs no read access, so even a store the user may not read is kept.
        const std::string setAside = fileExists(path) ? moveAside(path, "damaged", now()) : std::string();
        storeUnread_ = false;
        if (!setAside.empty()) emit storeSetAside(QString::fromLocal8Bit(setAside.data(), qsizetype(setAside.size())));
    }
    writeWholeFile(path, bytes);
}

std::string FridgeDocument::rescue() {
    std::string settings;
    try {
        settings = settingsToSave();
    } catch (const Error&) {
        // A settings file that cannot be read: its other lines are beyond reach, the position is not.
        SettingsList fresh;
        putPosition(fresh);
        history_.writeTo(fresh);
        settings = fresh.serialize();
    }
    return writeRescueCopy({{"Kivak.ini", settings}, {"Foods.kvk", storeToSave()}}, now());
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
    emit iconsReplaced();
    emit foodsReplaced();
}

void FridgeDocument::allFoodsChanged() {
    if (!contents_.foods.empty()) emit foodsChanged(0, int(contents_.foods.size()) - 1);
}

void FridgeDocument::addFood(int icon, std::string name, DateValue purchase, DateValue bestBefore, std::string memo) {
    const int row = int(contents_.foods.size());
    // The texts are made before the row is announced, so a failure changes nothing.
    std::vector<Food> added;
    foods::addFood(added, icon, std::move(name), purchase, bestBefore, std::move(memo));
    emit foodsAboutToBeAppended(row, row);
    contents_.foods.push_back(std::move(added.front()));
    emit foodsAppended();
}

void FridgeDocument::updateSelectedFood(const std::vector<size_t>& selected, std::string name, DateValue purchase,
                                        DateValue bestBefore, std::string memo) {
    if (foods::updateSelectedFood(contents_.foods, selected, std::move(name), purchase, bestBefore, std::move(memo)))
        emit foodsChanged(int(selected.front()), int(selected.front()));
}

void FridgeDocument::renameFood(size_t row, std::string name) {
    if (row >= contents_.foods.size()) return;
    contents_.foods[row].name = std::move(name);
    emit foodsChanged(int(row), int(row));
}

void FridgeDocument::deleteFoods(const std::vector<size_t>& rows) {
    if (foods::normalizedSelection(rows, contents_.foods.size()).empty()) return;
    emit foodsAboutToBeReplaced();
    foods::deleteFoods(contents_.foods, rows);
    emit foodsReplaced();
}

void FridgeDocument::sortFoods(int column) {
    contents_.sortColumn = column;
    emit foodsAboutToBeReordered();
    std::vector<size_t> oldRows;
    changing([&] { oldRows = foods::sortByColumn(contents_.foods, column); }, [&] { emit foodsReordered(oldRows); });
}

void FridgeDocument::recomputeStatuses() {
    changing([&] { foods::recomputeAll(contents_.foods); }, [&] { allFoodsChanged(); });
}

void FridgeDocument::addIcon(Image large, Image small, std::string caption) {
    const int row = int(contents_.palette.size());
    emit iconsAboutToBeAppended(row, row);
    foods::addIcon(contents_, std::move(large), std::move(small), std::move(caption));
    emit iconsAppended();
}

void FridgeDocument::renameIcon(size_t row, std::string caption) {
    if (row >= contents_.palette.size()) return;
    contents_.palette[row].caption = std::move(caption);
    emit iconChanged(int(row));
}

foods::IconDeletion FridgeDocument::deleteIcons(const std::vector<size_t>& selected) {
    bool changed = false;
    foods::IconDeletion deletion;
    changing(
        [&] {
            deletion = foods::deleteIcons(contents_, selected, [&] {
                changed = true;
                emit iconsAboutToBeReplaced();
            });
        },
        [&] {
            if (!changed) return;
            emit iconsReplaced();
            // The foods keep their pictures under new icon numbers.
            allFoodsChanged();
        });
    return deletion;
}

void FridgeDocument::dropIcons(const std::vector<size_t>& selected) {
    const size_t count = foods::normalizedSelection(selected, contents_.palette.size()).size();
    if (count == 0) return;
    const int first = int(contents_.foods.size());
    emit foodsAboutToBeAppended(first, first + int(count) - 1);
    foods::dropIcons(contents_, selected);
    emit foodsAppended();
}

void FridgeDocument::addToNameHistory(std::string name) {
    history_.add(std::move(name));
    emit nameHistoryChanged();
}

} // namespace kivak::ui
