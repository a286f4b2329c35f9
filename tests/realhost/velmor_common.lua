-- Shared by the real-host session scripts: the dummy engine, finding the Velmor under test,
-- putting it on a track and rolling the transport. Load with dofile; returns a table.
local M = {}

function M.log(message)
  -- stderr is unbuffered: the lines survive a crash of the host.
  io.stderr:write("[lua] " .. message .. "\n")
end

function M.wait_for(what, condition, seconds)
  for _ = 1, seconds * 20 do
    if condition() then return end
    ARDOUR.LuaAPI.usleep(50000)
  end
  error("timed out waiting for " .. what)
end

-- Must run before a session is created or loaded: the session starts the engine.
function M.use_dummy_engine()
  ARDOUR.config():set_hide_dummy_backend(false)
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  assert(backend, "the dummy backend is not available")
  -- A sine on the capture ports, so the plug-ins see signal rather than silence.
  assert(AudioEngine:set_device_name("Sine Wave") == 0, "cannot select the dummy device 'Sine Wave'")
end

-- The scan may know other copies (a system-wide install); use only the one under test.
function M.find_velmor(plugin_dir)
  local found = nil
  for info in ARDOUR.LuaAPI.list_plugins():iter() do
    if info.type == ARDOUR.PluginType.VST3 and info.name == "Velmor" then
      M.log("known VST3 'Velmor': " .. info.path)
      if info.path:sub(1, #plugin_dir) == plugin_dir then
        found = info
      else
        error("another Velmor is installed (" .. info.path .. "); it would shadow the one under test")
      end
    end
  end
  assert(found, "Ardour does not list the Velmor VST3 under " .. plugin_dir .. " (scan missing?)")
  return found
end

function M.add_velmor(track, info)
  local plugin = ARDOUR.LuaAPI.new_plugin(Session, info.unique_id, ARDOUR.PluginType.VST3, "")
  assert(not plugin:isnil(), "new_plugin could not instantiate Velmor")
  assert(track:add_processor_by_index(plugin, 0, nil, true) == 0,
         "could not insert Velmor on " .. track:name())
  -- Raw plug-in outputs on the track's ports, not a panned mix.
  track:panner_shell():set_bypassed(true)
  -- Without a recording the track would play its empty playlist; monitor the input instead.
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  local insert = plugin:to_insert()
  M.log(string.format("%s: %s, %d in, %d out, active %s", track:name(), plugin:display_name(),
                      insert:input_streams():n_audio(), insert:output_streams():n_audio(),
                      tostring(plugin:active())))
  assert(insert:output_streams():n_audio() == 8, "Velmor is not configured with 8 outputs")
end

-- Rolls for about a second and logs the output peaks of `tracks` (a list of routes).
function M.roll_one_second(tracks)
  Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  M.wait_for("the transport to roll", function() return Session:transport_rolling() end, 10)
  local start = Session:transport_sample()
  ARDOUR.LuaAPI.usleep(1000000)
  local rolled = Session:transport_sample() - start
  -- Meters fall back on stop; read them while the blocks still come.
  for _, track in ipairs(tracks) do
    local levels = {}
    for c = 0, track:n_outputs():n_audio() - 1 do
      levels[#levels + 1] = string.format("%.1f", track:peak_meter():meter_level(c, ARDOUR.MeterType.MeterPeak))
    end
    M.log(track:name() .. " output peaks (dBFS): " .. table.concat(levels, " "))
  end
  Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  M.wait_for("the transport to stop", function() return not Session:transport_rolling() end, 10)
  M.log(string.format("rolled %d samples", rolled))
  assert(rolled >= 24000, "the transport hardly moved: " .. rolled .. " samples")
end

function M.save_and_close()
  assert(Session:save_state("", false, false, false, false, false) == 0, "save_state failed")
  close_session()
  M.log("saved and closed")
end

return M
