// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ports/alarm_acknowledgements.h"
#include "qt/sql_archive.h"
#include "qt/sql_audit_trail.h"

namespace tempovik {

// The alarms in the archive's own database, on the archive's connection: the read-outs'
// warnings of kind 'limit-alarm', and their acknowledgements (alarm_acknowledgements), each
// written in one transaction with its audit entry. The database's triggers refuse to change
// or delete an acknowledgement.
class SqlAlarmAcknowledgements : public AlarmAcknowledgements {
 public:
  // `archive` and `trail`, which must be on `archive`, must outlive this object.
  SqlAlarmAcknowledgements(SqlArchive& archive, SqlAuditTrail& trail);

  Result<std::vector<ArchivedAlarm>> ListAlarms(const AlarmFilter& filter) override;
  std::optional<AcknowledgeFailure> Acknowledge(AlarmId alarm, const std::string& comment) override;

 private:
  SqlArchive& archive_;
  SqlAuditTrail& trail_;
};

}  // namespace tempovik
