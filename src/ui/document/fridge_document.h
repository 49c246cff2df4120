#pragma once
// The one owner of what the user keeps: the foods, the icon palette with its two icon lists, the layout of the
// food list window's two lists, the fridge's position and the food-name history. Every change goes through
// one of its operations, which calls the core and then emits the signal that says exactly what changed, so
// that no view has to guess. Texts are code page 932, as the files hold them.
#include <QObject>
#include <QPoint>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/dates.h"
#include "core/foods.h"
#include "core/integers.h"
#include "core/model.h"
#include "core/paths.h"

namespace kivak {
class SettingsList;
}

namespace kivak::ui {

class FridgeDocument : public QObject {
    Q_OBJECT
public:
    explicit FridgeDocument(QObject* parent = nullptr);

    // ---- the two files

    // Reads the settings file when there is one: the name history first, then Left and Top, each applied as
    // soon as it is read, so a bad Top leaves the new Left. Throws the read or conversion error.
    void loadSettings();
    // Writes the position into the settings file, keeping its other lines.
    void saveSettings();
    // Reads the name history from the settings file anew (none when there is no file). Throws the read error,
    // leaving the history empty.
    void loadNameHistory();
    // Writes the name history into the settings file, keeping its other lines, and takes the history as the
    // file now gives it: names above a gap that the writing filled come back.
    void saveNameHistory();
    // Reads the food store when there is one. On a failure what was read before it stays, and it throws.
    void loadFoods();
    // Writes the food store (the windows first hand over their layout through aboutToSaveFoods). A store on
    // disk that could not be read whole is first moved aside, never overwritten (storeSetAside says where).
    void saveFoods();
    // The position and then the food store: what the program saves when it ends.
    void saveAll();
    // When saving where the files belong fails: writes the settings file and the food store, byte for byte
    // as saveAll would have written them, into a new rescue folder, and returns the folder's path.
    std::string rescue();
    bool foodsLoaded() const { return foodsLoaded_; }

    // ---- what it holds

    const FridgeContents& contents() const { return contents_; }
    const std::vector<Food>& foods() const { return contents_.foods; }
    const std::vector<PaletteIcon>& palette() const { return contents_.palette; }
    const ImageList& icons16() const { return contents_.icons16; }
    const ImageList& icons32() const { return contents_.icons32; }
    const ListLayout& layout() const { return contents_.layout; }
    int sortColumn() const { return contents_.sortColumn; }
    QPoint position() const { return position_; }
    const foods::NameHistory& nameHistory() const { return history_; }

    // ---- operations

    // Puts everything in at once, as loading does.
    void replaceContents(FridgeContents contents);
    void addFood(int icon, std::string name, DateValue purchase, DateValue bestBefore, std::string memo);
    // Changes the selected food; nothing unless exactly one is selected.
    void updateSelectedFood(const std::vector<size_t>& selected, std::string name, DateValue purchase,
                            DateValue bestBefore, std::string memo);
    void renameFood(size_t row, std::string name);
    void deleteFoods(const std::vector<size_t>& rows);
    // Sorts by the column and keeps the list sorted by it from now on.
    void sortFoods(int column);
    // Brings every status up to today; stops at the first unreadable date text with its error.
    void recomputeStatuses();
    void addIcon(Image large, Image small, std::string caption);
    void renameIcon(size_t row, std::string caption);
    foods::IconDeletion deleteIcons(const std::vector<size_t>& selected);
    // One food per selected palette icon.
    void dropIcons(const std::vector<size_t>& selected);
    void addToNameHistory(std::string name);
    void setPosition(QPoint position) { position_ = position; }
    void setLayout(ListLayout layout) { contents_.layout = std::move(layout); }

signals:
    // Rows are positions in foods() and palette().
    void foodsAboutToBeAppended(int first, int last);
    void foodsAppended();
    void foodsAboutToBeReplaced();
    void foodsReplaced();
    void foodsAboutToBeReordered();
    // For each row, the row the food stood in before.
    void foodsReordered(const std::vector<size_t>& oldRows);
    // Texts, statuses or icons of these rows changed.
    void foodsChanged(int first, int last);
    void iconsAboutToBeAppended(int first, int last);
    void iconsAppended();
    // Icons went or were renumbered: every icon index may now mean another picture.
    void iconsAboutToBeReplaced();
    void iconsReplaced();
    void iconChanged(int row);
    void nameHistoryChanged();
    // The food store is about to be written from what the document holds.
    void aboutToSaveFoods();
    // The store that could not be read whole now has this name (native path).
    void storeSetAside(const QString& path);

private:
    void allFoodsChanged();
    void putPosition(SettingsList& settings) const;
    std::string settingsToSave() const;
    std::string storeToSave();

    FridgeContents contents_ = FridgeContents::fromLayout();
    QPoint position_{0, 0};
    foods::NameHistory history_;
    bool foodsLoaded_ = false;
    bool storeUnread_ = false; // the store on disk did not load whole
};

} // namespace kivak::ui
