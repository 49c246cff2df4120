#pragma once
// The one owner of what the user keeps: the foods, the icon palette with its two icon lists, the layout of the
// food list window's two lists, the fridge's position and the food-name history. Every change goes through
// one of its operations, which calls the core and then emits the signal that says exactly what changed, so
// that no view has to guess; the windows hand over their geometry as the user changes it. So saving and
// rescuing read the document alone, from any thread, and no widget takes part. Texts are code page 932, as the
// files hold them.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QUndoStack>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/model/foods.h"
#include "core/model/model.h"
#include "core/model/sort_cache.h"
#include "core/store/store_file.h"
#include "core/system/paths.h"
#include "core/text/clock.h"
#include "core/text/dates.h"
#include "core/text/integers.h"

namespace kivak {
class SettingsList;
}

namespace kivak::ui {

// The food list window's size and place as the user left them; each may be unknown.
struct ListWindowGeometry {
    std::optional<QSize> size;
    std::optional<QPoint> place; // the frame's top-left corner
};

class FridgeDocument : public QObject {
    Q_OBJECT
public:
    // The two files are in `folder`, given with its trailing separator, and asked anew for each reading and
    // writing (a folder renamed while the program runs keeps its files); nothing is read yet. Dates are written
    // in the format of `dates` and statuses judged by its clock; when none is given, the locale's format and the
    // system clock.
    explicit FridgeDocument(std::function<std::string()> folder, DateContext dates = systemDates(),
                            QObject* parent = nullptr);
    explicit FridgeDocument(const std::string& folder, DateContext dates = systemDates(), QObject* parent = nullptr);
    // Waits for a reading of the store that is still running.
    ~FridgeDocument() override;

    // ---- the two files: the program decides when

    std::string settingsPath() const;
    std::string storePath() const { return store_.path(); }
    // Called with each file's path before it is written or set aside, by every save; what it throws stops the
    // save (the program checks that the folder is still the one it locked).
    void setSaveCheck(std::function<void(const std::string&)> check);

    // Reads the settings file when there is one: the name history first, then Left and Top, each applied as
    // soon as it is read, so a bad Top leaves the new Left. Throws the read or conversion error.
    void loadSettings();
    // Writes the position into the settings file, keeping its other lines, and with it the name history while a
    // change to it waits for its own writing (a food entry dialog is open).
    void saveSettings();
    // Reads the name history from the settings file anew (none when there is no file). Throws the read error,
    // leaving the history empty.
    void loadNameHistory();
    // Writes the name history into the settings file, keeping its other lines, and takes the history as the
    // file now gives it: names above a gap that the writing filled come back.
    void saveNameHistory();
    // Reads the food store when there is one. On a failure what was read before it stays, and it throws.
    void loadFoods();
    // loadFoods in two halves: the reading and parsing runs on a thread of its own, and storeRead() says from
    // this object's thread that it is done; finishLoadingFoods (which waits for it, if need be, and reads the
    // store itself when no reading was begun) puts the foods in and throws what loadFoods would have thrown.
    // Nothing may change the contents in between. Once the foods are in, or while they are being read, starting
    // does nothing.
    void startLoadingFoods();
    void finishLoadingFoods();
    // Writes the food store. A store on disk that could not be read whole is first moved aside, never
    // overwritten (storeSetAside says where, from the thread that saves).
    void saveFoods();
    // The position and then the food store: what the program saves when it ends.
    void saveAll();
    // When saving where the files belong fails: writes the settings file and the food store, byte for byte
    // as saveAll would have written them, into a new rescue folder, and returns the folder's path.
    std::string rescue() const;
    bool foodsLoaded() const { return foodsLoaded_; }

    // ---- saving from another thread: what is written is copied on this object's thread first

    // What one save writes: the store, the settings file (the position, and the name history while it waits for
    // its own writing), or both.
    struct Snapshot {
        bool store = false;
        bool settings = false;
        FridgeContents contents; // for the store
        QPoint position;
        ListWindowGeometry listWindow;
        bool listWindowChanged = false; // seen this run: written; until then its lines stay as read
        foods::NameHistory history;
        bool historyUnsaved = false;
        uint64_t generation = 0; // later snapshots have higher numbers; an older one never replaces a newer
    };
    // The sizes of what the contents hold, so that another thread can make room for a snapshot: copying into
    // room of the right shape allocates nothing, which keeps this thread's copy of 100,000 foods to a few
    // milliseconds.
    struct Shape {
        size_t foods = 0;
        size_t palette = 0;
        size_t icons32 = 0, pixels32 = 0;
        size_t icons16 = 0, pixels16 = 0;
    };
    Shape shape() const;
    // Any thread.
    static std::unique_ptr<Snapshot> roomFor(const Shape& shape);
    // Copies what the parts asked for into the snapshot (this object's thread only).
    void takeSnapshot(Snapshot& into, bool store, bool settings) const;
    // Writes the snapshot through the same checked writes as saveAll, from any thread, one save at a time; a
    // snapshot older than what a save has already written is not written. `setAside` hears the names of files
    // that could not be read whole and were moved aside first (set even when the write then fails). Throws the
    // write error.
    // The names a save gave files that could not be read at start-up, as it moved them aside first.
    struct SetAside {
        std::string settings, store;
    };
    void writeSnapshot(const Snapshot& snapshot, SetAside& setAside);
    // Says where those files went (storeSetAside, settingsSetAside), on the thread that calls it.
    void tellSetAside(const SetAside& setAside);
    // rescue() for a snapshot of both files, from any thread.
    std::string rescue(const Snapshot& snapshot) const;
    // Why the last store written kept no copy of the day's first store; empty when it did or needed none.
    std::string backupFailure() const;

    // ---- what it holds

    const FridgeContents& contents() const { return contents_; }
    const std::vector<Food>& foods() const { return contents_.foods; }
    const std::vector<PaletteIcon>& palette() const { return contents_.palette; }
    const ImageList& icons16() const { return contents_.icons16; }
    const ImageList& icons32() const { return contents_.icons32; }
    const ListLayout& layout() const { return contents_.layout; }
    int sortColumn() const { return contents_.sortColumn; }
    QPoint position() const { return position_; }
    const ListWindowGeometry& listWindow() const { return listWindow_; }
    const foods::NameHistory& nameHistory() const { return history_; }
    // How the foods' dates are written and read: the stored texts also in the store's own format, when its dates
    // were written in another than the user's (found as the contents come in).
    const DateContext& dates() const { return dates_; }
    // A food's fields, read back from its texts.
    FoodFields fieldsOf(size_t row) const { return foods::fieldsOf(contents_.foods.at(row), dates_); }

    // ---- operations
    // Every change a person makes to the foods and the palette is one step on the undo stack, which lasts for the
    // run; sorting and the statuses brought up to today are not changes a person makes and are not undone.

    QUndoStack& undoStack() { return undoStack_; }
    // Puts everything in at once, as loading does, and forgets the steps that led to what was there before.
    void replaceContents(FridgeContents contents);
    void addFood(int icon, FoodFields fields);
    // Changes the food at the row; nothing past the end.
    void updateFood(size_t row, FoodFields fields);
    void renameFood(size_t row, std::string name);
    void deleteFoods(const std::vector<size_t>& rows);
    // Sorts by the column and keeps the list sorted by it from now on.
    void sortFoods(int column);
    // Brings every status up to today; stops at the first unreadable date text with its error.
    void recomputeStatuses();
    void addIcon(Image large, Image small, std::string caption);
    struct NewIcon {
        Image large;
        Image small;
        std::string caption;
    };
    // Several icons as one step, as one run of the icon file dialog adds them.
    void addIcons(std::vector<NewIcon> icons);
    void renameIcon(size_t row, std::string caption);
    foods::IconDeletion deleteIcons(const std::vector<size_t>& selected);
    // One food per selected palette icon.
    void dropIcons(const std::vector<size_t>& selected);
    void addToNameHistory(std::string name);
    void setPosition(QPoint position);
    // The food list window as the user sizes and moves it; saved with the position.
    void setListWindow(ListWindowGeometry geometry);
    // The food list window's geometry as the user changes it: a column's width, and where each list stands.
    void setColumnWidth(int column, int width);
    void setListBounds(const QRect& foods, const QRect& palette);

signals:
    // The foods, the palette or the icons changed, by any operation, an undo or a redo: what is kept in the store
    // is no longer what the store holds. Loading (replaceContents) is not a change.
    void changed();
    // After an undo or a redo: the rows of the foods and the palette icons that came back or changed, ascending,
    // which the window selects.
    void stepShown(const std::vector<size_t>& foodRows, const std::vector<size_t>& iconRows);
    // Rows are positions in foods() and palette(). Appended rows are new, at the end or where an undo puts them back.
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
    // The fridge stands elsewhere.
    void positionChanged();
    // The food list window has another size or place.
    void listWindowChanged();
    // A column's width, or where a list of the food list window stands.
    void listLayoutChanged();
    // The store that could not be read whole now has this name (native path).
    void storeSetAside(const QString& path);
    // The settings file that was no file at the start (a FIFO, a device, a link to nowhere) now has this name.
    void settingsSetAside(const QString& path);
    // The reading begun by startLoadingFoods is done: finishLoadingFoods will not wait.
    void storeRead();

private:
    struct FoodsBeingRead;
    class Step;
    class FoodsInOrOut;
    class AddFoods;
    class DeleteFoods;
    class ChangeFood;
    class AddIcons;
    class RenameIcon;
    class DeleteIcons;

    // Steps hold foods by a number of their own, which stays a food's across sorting; kept beside the foods.
    using FoodId = uint32_t;
    size_t rowOf(FoodId id) const;
    // The row of each number, in their order.
    std::vector<size_t> rowsOf(const std::vector<FoodId>& ids) const;
    FoodId newFoodId() { return nextFoodId_++; }
    // Takes the foods at the rows (ascending) out of the list, with their numbers.
    std::vector<Food> takeFoods(const std::vector<size_t>& rows);
    // Puts foods in at the rows they will have (ascending), with their numbers.
    void putFoods(const std::vector<size_t>& rows, std::vector<Food> foods, const std::vector<FoodId>& ids);
    // Puts foods in where the column's order has them; `rows` and `ids` come back in the order of their new rows.
    // A failure leaves the foods with the caller.
    void insertFoodsInOrder(std::vector<Food>& foods, std::vector<FoodId>& ids, int column, std::vector<size_t>& rows);
    void push(Step* step);

    void allFoodsChanged();
    // One save of either file at a time, whichever thread runs it: every writing of the two files goes through here.
    template <class Write> void writing(Write&& write);
    // The list window's lines only when `listWindow` is given (it was seen this run).
    static void putPosition(SettingsList& settings, QPoint position, const ListWindowGeometry* listWindow);
    SettingsList settingsToSave(QPoint position, const ListWindowGeometry* listWindow,
                                const foods::NameHistory& history, bool historyUnsaved) const;
    std::string rescue(const FridgeContents& contents, QPoint position, const ListWindowGeometry* listWindow,
                       const foods::NameHistory& history, bool historyUnsaved) const;
    std::string rescueSettings(QPoint position, const ListWindowGeometry* listWindow, const foods::NameHistory& history,
                               bool historyUnsaved) const;
    const ListWindowGeometry* listWindowToSave() const { return listWindowChanged_ ? &listWindow_ : nullptr; }
    void writeStore(const FridgeContents& contents, std::string& setAside);
    // The settings file as it stands: false, and nothing read, when there is none.
    bool readSettingsFile(SettingsList& settings) const;
    // The one writing of the settings file; one that was no file at start-up is first set aside.
    void writeSettingsFile(const SettingsList& settings, std::string& setAside);

    const std::function<std::string()> folder_;
    DateContext dates_;
    FridgeContents contents_ = FridgeContents::fromLayout();
    QPoint position_{0, 0};
    ListWindowGeometry listWindow_;
    bool listWindowChanged_ = false;
    foods::NameHistory history_;
    foods::SortCache sortKeys_; // the foods' keys, kept between header clicks
    bool foodsLoaded_ = false;
    bool historyUnsaved_ = false;
    // The settings file was a FIFO, a device, a folder or a link to nowhere: never read again, set aside at the
    // next save.
    bool settingsUnread_ = false;
    std::function<void(const std::string&)> saveCheck_;
    FoodStoreFile store_;
    std::vector<FoodId> foodIds_;
    FoodId nextFoodId_ = 0;
    // Counts the sorts that moved foods: a step's rows are still the foods' rows while it is unchanged.
    uint64_t order_ = 0;
    QUndoStack undoStack_;
    std::unique_ptr<FoodsBeingRead> reading_;
    std::thread reader_;
    mutable std::mutex writingFiles_;
    mutable std::atomic<uint64_t> generation_ = 0;
    uint64_t storeWritten_ = 0, settingsWritten_ = 0; // the generation each file was last written from
};

} // namespace kivak::ui
