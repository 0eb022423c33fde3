#pragma once

#include "game/core/TicketFetcher.h"

#include <utility>
#include <vector>

// Game tickets as a test hands them out; it notes each time the frame says whether the game is
// idle (the network the source's own) or not.
class FakeTickets : public TicketSource {
public:
    GameTicket take() override { return std::exchange(next, GameTicket{}); }
    void setIdle(bool idle) override { idleSaid.push_back(idle); }

    GameTicket next;
    std::vector<bool> idleSaid;
};
