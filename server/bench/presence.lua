-- Receiver heartbeats: POST /api/overlay/presence, spread over 1,000 channels.
local counter = 0
function request()
  counter = counter + 1
  local channel = string.format("%032x", counter % 1000)
  local body = '{"channel":"' .. channel .. '","sourceId":"0b7c6b1e-4a7e-4f0e-9a57-6f1c1d0e2a44"}'
  return wrk.format("POST", "/api/overlay/presence", { ["Content-Type"] = "application/json" }, body)
end
