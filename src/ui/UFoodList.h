#pragma once
// The food list window: foods on the left, the icon palette on the right, a toolbar above.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "core/model.h"
#include "core/dates.h"

class QFrame;
class QKeyEvent;
class QListView;
class QSplitter;
class QToolButton;
class QTreeView;
class TAddFoodDlg;

namespace Ui {
class TFoodList;
}

namespace kivak::ui {
class FoodTableModel;
class PaletteModel;
} // namespace kivak::ui

class TFoodList : public QDialog {
    Q_OBJECT
public:
    explicit TFoodList(QWidget* parent = nullptr); // FormCreate: loads the food store
    ~TFoodList() override;                         // FormDestroy: saves the food store (reported on failure)

    // Shows the window modally (FormShow recomputes every status first); closing only hides it.
    int ShowModal();
    // Writes the food store from what the window holds now. Throws on failure.
    void SaveFoods();

    // Texts are code page 932.
    void AddFood(int iconIndex, const std::string& name, kivak::DateValue purchase, kivak::DateValue bestBefore,
                 const std::string& memo);
    void UpdateSelectedFood(const std::string& name, kivak::DateValue purchase, kivak::DateValue bestBefore,
                            const std::string& memo);

    // The foods as they stand (read by the start-up notices).
    const std::vector<kivak::ListItem>& foods() const;
    const kivak::FoodListState& state() const;

    // The icon file dialog, replaceable so that tests can choose files without a modal loop. It returns the
    // chosen paths in the dialog's order, or nothing when the user cancels.
    using IconFileChooser = std::function<QStringList(QWidget* parent)>;
    static void setIconFileChooserForTests(IconFileChooser chooser); // empty restores the real dialog

    // Tests only: puts the state in place as if it had been loaded, and shows it in both lists.
    void replaceStateForTests(kivak::FoodListState state);
    int sortColumn() const { return SortColumn; }
    // The selected rows of each list, ascending.
    std::vector<size_t> selectedFoods() const;
    std::vector<size_t> selectedIcons() const;

    // The window's components, named as in its layout.
    QWidget* Panel1 = nullptr;
    QToolButton* AddBtn = nullptr;
    QToolButton* DelBtn = nullptr;
    QToolButton* EditBtn = nullptr;
    QFrame* Bevel1 = nullptr;
    QToolButton* AddIconBtn = nullptr;
    QToolButton* DelIconBtn = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTreeView* ListView1 = nullptr;
    QListView* ListView2 = nullptr;

public slots:
    void AddBtnClick();
    void DelBtnClick();
    void EditBtnClick();
    void ListView1Change();
    void ListView1ColumnClick(int column);
    void ListView1DblClick();
    void AddIconBtnClick();
    void DelIconBtnClick();
    void ListView2Change();
    void ListView2DblClick();

public:
    // Drag and drop onto the food list; `source` is the widget the drag started from (null when it came from
    // outside the program).
    bool ListView1DragOver(const QObject* source) const;
    void ListView1DragDrop(const QObject* source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    bool ListView1KeyDown(const QKeyEvent* event);
    bool ListView2KeyDown(const QKeyEvent* event);

    void buildComponents();
    void attachModels();
    void applyLoadedLayout();
    void copyLayoutIntoState();
    void runFoodDialog(TAddFoodDlg* dialog);
    void deleteSelectedFoods();
    void sortFoods(int column);

    Ui::TFoodList* ui = nullptr;
    kivak::FoodListState state_;
    int SortColumn = 0;
    bool laidOut_ = false; // the widgets' geometry means something only once the window has been shown
    kivak::ui::FoodTableModel* foodModel_ = nullptr;
    kivak::ui::PaletteModel* paletteModel_ = nullptr;
};

extern TFoodList* FoodList;
