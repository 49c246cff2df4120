#pragma once
// The food list window: foods on the left, the icon palette on the right, a toolbar above. It shows the
// document through two item models and turns the user's gestures into the document's operations.
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QKeyEvent;
class QListView;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeView;

namespace Ui {
class FoodListWindow;
}

namespace kivak::ui {

class FoodEntryDialog;
class FoodTableModel;
class FridgeDocument;
class PaletteModel;

class FoodListWindow : public QDialog {
    Q_OBJECT
public:
    // Shows the document as it stands; the program has read the store already.
    explicit FoodListWindow(FridgeDocument& document, QWidget* parent = nullptr);
    ~FoodListWindow() override;

    // Shows the window modally, every status brought up to today first; closing only hides it.
    int showModal();

    // The icon file dialog, replaceable so that tests can choose files without a modal loop. It returns the
    // chosen paths in the dialog's order, or nothing when the user cancels.
    using IconFileChooser = std::function<QStringList(QWidget* parent)>;
    static void setIconFileChooserForTests(IconFileChooser chooser); // empty restores the real dialog

    // The selected rows of each list, ascending.
    std::vector<size_t> selectedFoods() const;
    std::vector<size_t> selectedIcons() const;

signals:
    // A food entry dialog has been made and is about to run; it has gone.
    void entryDialogOpened();
    void entryDialogClosed();

public slots:
    void addFood();
    void deleteSelectedFoods();
    void editSelectedFood();
    void sortByColumn(int column);
    void addIcons();
    void deleteSelectedIcons();
    // The document's undo and redo, as the window's keys and the food list's menu give them.
    void undo();
    void redo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildWidgets();
    void updateFoodButtons();
    void updateIconButtons();
    void foodViewDoubleClicked();
    void paletteDoubleClicked();
    void applyColumnWidths();
    // The lists' bounds go to the document as the user changes them (the window's size, the splitter).
    void handOverBounds();
    // The window's own size and place go to the document, to be kept for the next run.
    void handOverWindow();
    void runFoodDialog(FoodEntryDialog* dialog);
    void buildFoodMenu();
    // The food list's menu at a point of its viewport, as a right-click gives it, or at its current row.
    void showFoodMenu(const QPoint& atViewport);
    void showFoodMenuAtCurrentRow();
    void updateHistoryActions();
    bool editingInPlace() const;
    // Selects what an undo or a redo brought back or changed, and shows the first of it.
    void selectShown(const std::vector<size_t>& foodRows, const std::vector<size_t>& iconRows);

    FridgeDocument& document_;
    std::unique_ptr<Ui::FoodListWindow> ui_;
    // The window's widgets; their object names are the layout's.
    QToolButton* addButton_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QToolButton* editButton_ = nullptr;
    QToolButton* addIconButton_ = nullptr;
    QToolButton* deleteIconButton_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTreeView* foodView_ = nullptr;
    QListView* paletteView_ = nullptr;
    QMenu* foodMenu_ = nullptr;
    QAction* addAction_ = nullptr;
    QAction* editAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    bool laidOut_ = false; // the widgets' geometry means something only once the window has been shown
    bool placed_ = false;  // the size and place of an earlier run have been applied
    FoodTableModel* foodModel_ = nullptr;
    PaletteModel* paletteModel_ = nullptr;
};

} // namespace kivak::ui
