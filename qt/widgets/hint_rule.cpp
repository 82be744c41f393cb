// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/hint_rule.h"

#include <QVariant>
#include <QWidget>

namespace tempovik {
namespace {

constexpr const char* kHintProperty = "hint";
constexpr const char* kTipsOnProperty = "tipsOn";

QString HintOf(const QWidget& control) { return control.property(kHintProperty).toString(); }

bool TipsOn(const QWidget& control) { return control.property(kTipsOnProperty).toBool(); }

// The parent within the same window; a window's own parent lies outside the rule.
const QWidget* ParentInWindow(const QWidget& control) {
  return control.isWindow() ? nullptr : control.parentWidget();
}

}  // namespace

void SetHint(QWidget& control, const QString& hint, bool tips_on) {
  control.setProperty(kHintProperty, hint);
  control.setProperty(kTipsOnProperty, tips_on);
}

QString TipFor(const QWidget& control) {
  const QWidget* shower = &control;
  while (shower != nullptr && !TipsOn(*shower)) shower = ParentInWindow(*shower);
  for (const QWidget* holder = shower; holder != nullptr; holder = ParentInWindow(*holder)) {
    if (const QString hint = HintOf(*holder); !hint.isEmpty()) return hint;
  }
  return {};
}

void ApplyTips(QWidget& root) {
  root.setToolTip(TipFor(root));
  for (QWidget* child : root.findChildren<QWidget*>()) {
    // Dialogs owned by the window keep their own tips.
    if (child->window() == root.window()) child->setToolTip(TipFor(*child));
  }
}

}  // namespace tempovik
