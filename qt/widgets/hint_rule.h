// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace tempovik {

// Every control may carry a hint and may have its tips switched on. The tip shown when the
// pointer rests on a control is found in two steps: go out from the control through its
// parents to the first one whose tips are on (none found: no tip); then take that one's
// hint or, when it has none, the hint of its nearest parent that has one.
void SetHint(QWidget& control, const QString& hint, bool tips_on);

// The tip the two-step rule gives for `control`; empty when none shows.
QString TipFor(const QWidget& control);

// Gives `root` and every control inside it the tool tip of the rule. Qt passes a tip
// request that a control leaves unanswered on to its parent; with the rule applied to every
// control that parent's answer is always the same, so no stray tip can show.
void ApplyTips(QWidget& root);

}  // namespace tempovik
