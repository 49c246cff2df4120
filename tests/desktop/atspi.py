"""Reads the running fridge through AT-SPI, as a screen reader does: the fridge window by name and role, then
the food list window (opened by the caller) with a food row and its status in words."""
import sys
import time

import pyatspi

STATUS_WORDS = {"新鮮", "期限間近", "期限切れ", "期限なし"}


def find(root, predicate, depth=0):
    if root is None or depth > 12:
        return None
    try:
        if predicate(root):
            return root
        children = [root.getChildAtIndex(i) for i in range(root.childCount)]
    except Exception:
        return None
    for child in children:
        found = find(child, predicate, depth + 1)
        if found is not None:
            return found
    return None


def eventually(look):
    for _ in range(100):
        found = look()
        if found is not None:
            return found
        time.sleep(0.1)
    return look()


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    return find(desktop, lambda a: a.getRole() == pyatspi.ROLE_APPLICATION and a.name == "Zumelto")


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main(stage):
    app = eventually(application)
    if app is None:
        fail("no application named Zumelto on the accessibility bus")
    if stage == "fridge":
        fridge = find(app, lambda a: a.name == "冷蔵庫" and a.getRole() != pyatspi.ROLE_LABEL)
        if fridge is None:
            fail("no fridge window named 冷蔵庫")
        if fridge.getRole() not in (pyatspi.ROLE_WINDOW, pyatspi.ROLE_FRAME):
            fail("the fridge reads as %s, not as a window" % fridge.getRoleName())
        print("fridge: %s %s" % (fridge.name, fridge.getRoleName()))
        # The start-up notices are answered as a screen reader user would: OK, through its action.
        for _ in range(10):
            alert = eventually(lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_ALERT))
            if alert is None:
                break
            ok = find(alert, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON)
            print("notice: %s" % " ".join(c.name for c in [alert.getChildAtIndex(i) for i in range(alert.childCount)] if c.name))
            ok.queryAction().doAction(0)
            time.sleep(0.3)
        return
    table = eventually(lambda: find(app, lambda a: a.name == "食品" and a.getRole() in (
        pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE)))
    if table is None:
        dump = []
        find(app, lambda a: dump.append("%s:%s" % (a.getRoleName(), a.name)) and False)
        fail("no food list named 食品 among %s" % dump)
    for name in ("ｱｲｺﾝ無しで追加", "削除", "変更", "ｱｲｺﾝの追加", "ｱｲｺﾝの削除"):
        if find(app, lambda a: a.name == name and a.getRole() == pyatspi.ROLE_PUSH_BUTTON) is None:
            fail("no button named %s" % name)
    cells = table.queryTable()
    if cells.nRows < 1:
        fail("the food list has no rows")
    row = [cells.getAccessibleAt(0, column) for column in range(cells.nColumns)]
    texts = [cell.name for cell in row]
    status = texts[0].rsplit(" ", 1)[-1]
    if status not in STATUS_WORDS:
        fail("the first row's status reads %r, cells %r" % (status, texts))
    print("row: %s" % " | ".join(texts))


if __name__ == "__main__":
    main(sys.argv[1])
