-- Driven by ardour-export-check.sh (ardour7-lua). KESTREL_CHECK_STEP selects the step:
--   setup: a session with one stereo track whose region holds generated tone bursts, and
--          Kestrel (Oversampling on) inserted on it;
--   check: latency and two real-time bounces (the first from a freshly loaded session, the
--          second after the first: the compressor's time constants depend on what it has
--          heard since its last reset), a free-wheeling export, latency and a bounce again
--          (Ardour resets the plug-in when the export ends: compared with the first bounce),
--          Oversampling off and on, latency and a bounce once more (no reset in between:
--          compared with the second bounce).
-- Results are printed as "RESULT key value" lines for the shell script.

local step = os.getenv ("KESTREL_CHECK_STEP")
local dir = os.getenv ("KESTREL_CHECK_DIR")
local name = "kestrel-check"
local uri = "https://fenmoor.audio/plugins/kestrel/stereo"
local rate = 48000
local seconds = 8

function sleep (s) ARDOUR.LuaAPI.usleep (math.floor (s * 1000000)) end
function result (key, value) print ("RESULT " .. key .. " " .. tostring (value)) end

ARDOUR.config ():set_hide_dummy_backend (false)
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no dummy backend")
backend:set_device_name ("Silence")
backend:set_sample_rate (rate)
backend:set_buffer_size (1024)
assert (AudioEngine:start (false) == 0, "the engine did not start")

function kestrel_of (track)
	local i = 0
	while true do
		local proc = track:nth_plugin (i)
		if proc:isnil () then return nil end
		if proc:display_name ():find ("Kestrel") then return proc end
		i = i + 1
	end
end

function latency_of (proc)
	return proc:to_latent ():effective_latency ()
end

function bounce (track, proc, label)
	local itt = ARDOUR.InterThreadInfo ()
	local region = track:bounce_range (0, seconds * rate, itt, proc, true, label)
	assert (not region:isnil (), "bounce failed")
	local path = region:source (0):to_filesource ():path ()
	result ("bounce-" .. label, path .. "|" .. region:source (1):to_filesource ():path ())
end

if step == "setup" then
	local s = create_session (dir, name, rate)
	assert (s, "cannot create the session")
	local tracks = s:new_audio_track (2, 2, nil, 1, "Kestrel", ARDOUR.PresentationInfo.max_order,
	                                  ARDOUR.TrackMode.Normal, true, true)
	local track = tracks:front ()
	sleep (1)

	-- The programme: the burst generator rendered once into a region.
	local gen = ARDOUR.LuaAPI.new_luaproc (s, "Kestrel Check Bursts")
	assert (not gen:isnil (), "the burst generator script was not found")
	track:add_processor_by_index (gen, 0, nil, true)
	local region = track:bounce_range (0, seconds * rate, ARDOUR.InterThreadInfo (), gen, true, "bursts")
	assert (not region:isnil (), "cannot render the bursts")
	track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false, 0, 0, false)
	track:remove_processor (gen, nil, true)

	local proc = ARDOUR.LuaAPI.new_plugin (s, uri, ARDOUR.PluginType.LV2, "")
	assert (not proc:isnil (), "Kestrel.lv2 was not found")
	track:add_processor_by_index (proc, 0, nil, true)
	-- Threshold -30 dB, ratio 6:1, Oversampling on.
	ARDOUR.LuaAPI.set_processor_param (proc, 0, -30)
	ARDOUR.LuaAPI.set_processor_param (proc, 1, -6)
	ARDOUR.LuaAPI.set_processor_param (proc, 8, 1)
	sleep (1)
	s:save_state ("", false, false, false, false, false)
	result ("setup", "ok")
	close_session ()
elseif step == "check" then
	local s = load_session (dir, name)
	assert (s, "cannot load the session")
	sleep (1)
	local track = s:route_by_name ("Kestrel"):to_track ()
	local proc = kestrel_of (track)
	assert (proc, "Kestrel is not on the track")

	result ("latency-before", latency_of (proc))
	bounce (track, proc, "before")
	bounce (track, proc, "before-again")

	local e = s:simple_export ()
	e:set_name ("export")
	e:set_folder (dir .. "/export")
	e:set_range (0, seconds * rate)
	assert (e:set_preset ("0b6c6e53-3e61-4a1f-9f0a-4b1d8c3e7a21"), "no export preset")
	assert (e:run_export (), "the export failed")
	sleep (1)
	result ("freewheeling-after-export", AudioEngine:freewheeling ())
	result ("latency-after-export", latency_of (proc))
	bounce (track, proc, "after-export")

	ARDOUR.LuaAPI.set_processor_param (proc, 8, 0)
	sleep (1)
	ARDOUR.LuaAPI.set_processor_param (proc, 8, 1)
	sleep (1)
	result ("latency-after-toggle", latency_of (proc))
	bounce (track, proc, "after-toggle")
	close_session ()
end
AudioEngine:stop (false)
