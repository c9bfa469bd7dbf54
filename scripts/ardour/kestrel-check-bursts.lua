ardour {
	["type"]    = "dsp",
	name        = "Kestrel Check Bursts",
	category    = "Utility",
	license     = "MIT",
	author      = "Fenmoor Audio",
	description = "Tone bursts at alternating levels, the same on every run: programme material for the export check"
}

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

local pos = 0
local rate = 48000

function dsp_init (r)
	rate = r
	pos = 0
end

-- Four seconds of silence, then three seconds of 220 Hz and 330 Hz tones, 0.4 s loud (-3 dBFS)
-- and 0.6 s quiet (-36 dBFS), so the compressor attacks and releases once a second, then
-- silence again: the compressor settles before the bursts, and what its filters still hold at
-- the end of one render is silence, not a part of the bursts that reaches into the next.
function dsp_run (ins, outs, n_samples)
	local l = outs[1]:array ()
	local r = outs[2]:array ()
	for i = 1, n_samples do
		local t = pos / rate
		local phase = t - math.floor (t)
		local level = 0.0158
		if phase < 0.4 then level = 0.708 end
		if t < 4 or t >= 7 then level = 0 end
		l[i] = level * math.sin (2 * math.pi * 220 * t)
		r[i] = level * math.sin (2 * math.pi * 330 * t)
		pos = pos + 1
	end
end
