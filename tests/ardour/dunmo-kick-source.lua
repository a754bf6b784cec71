ardour {
	["type"]    = "dsp",
	name        = "Dunmo Kick Source",
	category    = "Utility",
	license     = "GPL-3.0-or-later",
	author      = "Korrand",
	description = [[Replaces its stereo input with a synthetic kick every period, the same on both channels and peaking at the set level, and marks each kick's first sample with a note-on (channel 16, note 0) on its MIDI output, so that a recorder further on times what arrives against the kicks. Shared memory: int 0 is the number of kicks started.]]
}

-- A kick: a sine falling from 150 Hz to 45 Hz within some 50 ms, decaying over 300 ms.
local kickSeconds = 0.3

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2, midi_in = 1, midi_out = 1 } }
end

function dsp_params ()
	return {
		{ ["type"] = "input", name = "Period", min = 100, max = 2000, default = 500, unit = "ms" },
		{ ["type"] = "input", name = "Level", min = -40, max = 0, default = -6, unit = "dB" },
	}
end

function dsp_init (rate)
	sampleRate = rate
	kickLength = math.floor (kickSeconds * rate)
	shape = {}
	local phase, peak = 0, 0
	for n = 1, kickLength do
		local t = (n - 1) / rate
		local v = math.sin (phase) * math.exp (-t / 0.12)
		phase = phase + 2 * math.pi * (45 + 105 * math.exp (-t / 0.03)) / rate
		shape[n] = v
		peak = math.max (peak, math.abs (v))
	end
	for n = 1, kickLength do
		shape[n] = shape[n] / peak
	end
	self:shmem ():allocate (1)
	self:shmem ():clear ()
	position = 0
end

function dsp_run (ins, outs, n_samples)
	local ctrl = CtrlPorts:array ()
	local period = math.floor (ctrl[1] / 1000 * sampleRate + 0.5)
	local level = 10 ^ (ctrl[2] / 20)
	local shm = self:shmem ()
	local started = shm:atomic_get_int (0)
	local left = outs[1]:array ()
	local right = outs[2]:array ()
	local events = 0

	for _, event in pairs (midiin) do
		events = events + 1
		midiout[events] = event
	end

	for i = 1, n_samples do
		local into = (position + i - 1) % period
		if into == 0 then
			started = started + 1
			events = events + 1
			midiout[events] = { time = i, data = { 0x9f, 0, 1 } }
		end
		local v = into < kickLength and level * shape[into + 1] or 0
		left[i] = v
		right[i] = v
	end

	position = position + n_samples
	shm:atomic_set_int (0, started)
end
