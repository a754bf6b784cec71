ardour {
	["type"]    = "dsp",
	name        = "Dunmo MIDI Recorder",
	category    = "Utility",
	license     = "GPL-3.0-or-later",
	author      = "Korrand",
	description = [[Passes stereo audio and MIDI through unchanged and records every note-on it sees, and the audio's energy, into shared memory, where a session script reads them.]]
}

-- Shared memory: int 0 is the number of note-ons recorded, int 1 the number of samples seen; then
-- four floats per note-on: the sample it arrived at (counted since this recorder started, exact
-- below 2^24, some five minutes at 48 kHz), its status byte, note and velocity. After them, at
-- `energyAt`, the sum of squares of both channels, one float per 1000 samples.
local capacity = 1024
local notesAt = 2
local energyAt = notesAt + 4 * capacity
local energyCapacity = 48 * 60 * 5

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2, midi_in = 1, midi_out = 1 } }
end

function dsp_init (rate)
	self:shmem ():allocate (energyAt + energyCapacity)
	self:shmem ():clear ()
	position = 0
	energy = 0
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ()
	local count = shm:atomic_get_int (0)
	local notes = shm:to_float (notesAt):array ()
	local events = 0

	for _, event in pairs (midiin) do
		local d = event.data
		if #d == 3 and d[1] >> 4 == 9 and d[3] > 0 and count < capacity then
			notes[4 * count + 1] = position + event.time - 1
			notes[4 * count + 2] = d[1]
			notes[4 * count + 3] = d[2]
			notes[4 * count + 4] = d[3]
			count = count + 1
		end
		events = events + 1
		midiout[events] = event
	end

	local energies = shm:to_float (energyAt):array ()
	local left = ins[1]:array ()
	local right = ins[2]:array ()
	for i = 1, n_samples do
		energy = energy + left[i] * left[i] + right[i] * right[i]
		if (position + i) % 1000 == 0 then
			local slot = (position + i) // 1000
			if slot <= energyCapacity then
				energies[slot] = energy
			end
			energy = 0
		end
	end

	position = position + n_samples
	shm:atomic_set_int (0, count)
	shm:atomic_set_int (1, position)

	for c = 1, 2 do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
end
