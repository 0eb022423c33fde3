-- wrk script: POSTs the JSON results of a file (one a line) to /api/results, each thread its
-- own share of the lines, so that every request hands in a new result.
--   wrk -s ranking_submit.lua URL -- FILE THREADS
local next_id = 0
function setup(thread)
    thread:set("id", next_id)
    next_id = next_id + 1
end

local bodies = {}
local sent = 0
local headers = { ["Content-Type"] = "application/json" }

function init(args)
    local threads = tonumber(args[2])
    local i = 0
    for line in io.lines(args[1]) do
        if i % threads == id then
            bodies[#bodies + 1] = line
        end
        i = i + 1
    end
end

function request()
    sent = sent + 1
    return wrk.format("POST", "/api/results", headers, bodies[(sent - 1) % #bodies + 1])
end
