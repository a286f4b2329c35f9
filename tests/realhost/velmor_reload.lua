-- Later halves of the real-host test: reopens the session velmor_session.lua saved, with
-- NEW_TRACK_NAME adds a third track with a new Velmor next to the two restored ones, rolls
-- and saves again (without it, the two restored instances only play before the save).
-- Usage: ardour7-lua velmor_reload.lua SESSION_DIR SESSION_NAME PLUGIN_DIR [NEW_TRACK_NAME]
local session_dir, session_name, plugin_dir, new_name = arg[1], arg[2], arg[3], arg[4]
assert(session_dir and session_name and plugin_dir,
       "usage: velmor_reload.lua SESSION_DIR SESSION_NAME PLUGIN_DIR [NEW_TRACK_NAME]")
local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "velmor_common.lua")
local log = common.log

common.use_dummy_engine()
local session = load_session(session_dir, session_name)
assert(session, "load_session failed")
log(string.format("reloaded at %d Hz, %d-sample blocks", Session:nominal_sample_rate(), Session:get_block_size()))

local found = common.find_velmor(plugin_dir)

-- The restored instances, by track; the caller matches the saved states by the same names.
local tracks = {}
for route in Session:get_tracks():iter() do
  local plugin = route:nth_plugin(0)
  local name = plugin:isnil() and "none" or plugin:display_name()
  log(string.format("restored %s: first plug-in %s", route:name(), name))
  assert(name == "Velmor", route:name() .. " came back without Velmor")
  tracks[#tracks + 1] = route
end
assert(#tracks == 2, "expected two restored tracks, got " .. #tracks)

if new_name then
  local new_tracks = Session:new_audio_track(1, 2, nil, 1, new_name, ARDOUR.PresentationInfo.max_order,
                                             ARDOUR.TrackMode.Normal, true)
  assert(new_tracks:size() == 1, "expected one new track, got " .. new_tracks:size())
  local track = new_tracks:front()
  assert(track:name() == new_name, "the new track is named " .. track:name() .. ", not " .. new_name)
  common.add_velmor(track, found)
  tracks[#tracks + 1] = track
else
  log("nothing added: the restored instances play and are saved as they are")
end

common.roll_one_second(tracks)
common.save_and_close()
print("VELMOR-RELOAD-OK")
