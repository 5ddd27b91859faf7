-- Receivers polling for frames newer than the one they hold: GET
-- /api/overlay/frame?since=<revision>, answered 204 as almost every poll is.
-- The frame and its revision are posted by the benchmark script first.
local revision = os.getenv("QUILLEX_BENCH_REVISION") or "0"
local channel = os.getenv("QUILLEX_BENCH_CHANNEL")
local path = "/api/overlay/frame?channel=" .. channel .. "&since=" .. revision
function request()
  return wrk.format("GET", path)
end
function response(status)
  if status ~= 204 then
    error("unexpected status " .. status)
  end
end
