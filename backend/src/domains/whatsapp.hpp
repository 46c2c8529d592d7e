// The simulated WhatsApp link: message outbox, daily limit, link state.
#pragma once
#include <optional>
#include <string>

#include "server/context.hpp"

bool whatsappOn(Db& db, const std::string& orgId);
// Queues one message (PENDING) and flushes the outbox; answers the message's status after the flush.
std::string queueMessage(Ctx& c, const std::string& customerId, const std::string& cardId, const std::string& phone,
                         const std::string& kind, const std::string& text);
// Sets the link state (and, when given, whether sends fail) of the organisation.
void setLinkState(Db& db, const std::string& orgId, const std::string& state, std::optional<bool> failSends = std::nullopt);
void flushOutbox(Db& db, const Settings& s, const std::string& orgId, Instant now);
// Sets one message's status (SENT or FAILED) and the queue status of its card (none: "").
void settleOutboxMessage(Db& db, const std::string& messageId, const std::string& cardId, const std::string& status,
                         Instant now);
// Fills {{name}}, {{url}}, {{cardUrl}}, {{code}}, {{points}}, {{threshold}}, {{remaining}} for a card.
std::string cardMessage(Ctx& c, const std::string& cardId, const std::string& templateKey);
