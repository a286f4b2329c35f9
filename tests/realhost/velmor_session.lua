-- Headless Ardour session for the real-host test: two tracks with one Velmor each, a short
-- roll on the dummy backend's test signal, then a save so the caller can read the states.
-- Usage: ardour7-lua velmor_session.lua SESSION_DIR SESSION_NAME PLUGIN_DIR
local session_dir, session_name, plugin_dir = arg[1], arg[2], arg[3]
assert(session_dir and session_name and plugin_dir, "usage: velmor_session.lua SESSION_DIR SESSION_NAME PLUGIN_DIR")
local common = dofile(debug.getinfo(1, "S").source:match("^@(.*/)") .. "velmor_common.lua")
local log = common.log

common.use_dummy_engine()
local session = create_session(session_dir, session_name, 48000)
assert(session, "create_session failed")
log(string.format("session at %d Hz, %d-sample blocks", Session:nominal_sample_rate(), Session:get_block_size()))

local found = common.find_velmor(plugin_dir)

local new_tracks = Session:new_audio_track(1, 2, nil, 2, "Room", ARDOUR.PresentationInfo.max_order,
                                           ARDOUR.TrackMode.Normal, true)
assert(new_tracks:size() == 2, "expected two new tracks, got " .. new_tracks:size())
local tracks = {}
for track in new_tracks:iter() do
  common.add_velmor(track, found)
  tracks[#tracks + 1] = track
end

common.roll_one_second(tracks)
common.save_and_close()
print("VELMOR-SESSION-OK")
