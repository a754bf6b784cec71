ardour {
	["type"]    = "dsp",
	name        = "Dunmo Impulse Locator",
	category    = "Utility",
	license     = "GPL-3.0-or-later",
	author      = "Korrand",
	description = [[Passes stereo audio through unchanged and records, for each channel, the sample at which each impulse arrives, into shared memory, where a session script reads it.]]
}

-- Shared memory: ints 0 and 1 are the number of arrivals recorded on the left and the right
-- channel; then the arrivals of each channel (samples processed since the start, as floats, exact
-- below 2^24, some five minutes at 48 kHz), `capacity` each.
local capacity = 256
local threshold = 0.25

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_init (rate)
	self:shmem ():allocate (2 + 2 * capacity)
	self:shmem ():clear ()
	position = 0
	above = { false, false }
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ()
	local arrivals = shm:to_float (2):array ()

	for c = 1, 2 do
		local count = shm:atomic_get_int (c - 1)
		local samples = ins[c]:array ()
		for i = 1, n_samples do
			local high = math.abs (samples[i]) > threshold
			if high and not above[c] and count < capacity then
				arrivals[(c - 1) * capacity + count + 1] = position + i - 1
				count = count + 1
			end
			above[c] = high
		end
		shm:atomic_set_int (c - 1, count)
	end
	position = position + n_samples

	for c = 1, 2 do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
end
