// Widths of list and tree columns that follow their text, so that no cell
// of a list and no folder name of a tree is cut short.
#pragma once

class QTreeWidget;

namespace vu::ui {

// Widens each column of `list` whose widest cell does not fit; a column is
// never made narrower than the width it had at the first call (its
// designed width). Call after each filling.
void FitColumnsToCells(QTreeWidget* list);

// Keeps the one column of `tree` as wide as the widest row it has shown
// (and never narrower than the tree), so a deep or long folder name gets a
// horizontal scroll bar instead of being cut. Rows are measured when their
// branch expands, never all at once.
void KeepTreeWideEnough(QTreeWidget* tree);

// The width the column needs for the rows now shown; for tests.
int TreeRowsWidth(const QTreeWidget* tree);

}  // namespace vu::ui
