// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "core/cli/output_template.h"
#include "core/dialogue/dialogue_events.h"
#include "core/ports/result.h"

namespace tempovik {

// The records of a read-out whose file is named from a template once the read-out has told
// the facts the name needs: they go to a provisional file in the template's first folder
// that has no placeholder, which takes its name at the end. A name that is taken is never
// replaced: "-2", "-3" ... go before the extension.
class TemplatedOutput : public DialogueListener {
 public:
  // `archived_readout` gives the read-out's number once it is archived.
  TemplatedOutput(std::string file_template,
                  std::function<std::optional<std::int64_t>()> archived_readout);

  // Where the records go until the end; its folder is made when missing. An error names it.
  Result<QString> ProvisionalPath();
  // Gives the provisional file its name, which the result is; an error says why not.
  Result<std::string> Name(const QString& provisional);

  void OnEvent(const DialogueEvent& event) override;

 private:
  std::string template_;
  std::function<std::optional<std::int64_t>()> archived_readout_;
  OutputNameFacts facts_;
};

}  // namespace tempovik
