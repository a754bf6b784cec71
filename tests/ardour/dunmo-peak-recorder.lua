ardour {
	["type"]    = "dsp",
	name        = "Dunmo Peak Recorder",
	category    = "Utility",
	license     = "GPL-3.0-or-later",
	author      = "Korrand",
	description = [[Passes stereo audio through unchanged and records the peak of each millisecond into shared memory, where a session script reads it.]]
}

-- Shared memory: int 0 is the number of peaks written so far, then one float per millisecond.
local capacity = 10 * 60 * 1000

function dsp_ioconfig ()
	return { { audio_in = 2, audio_out = 2 } }
end

function dsp_init (rate)
	samples_per_ms = math.floor (rate / 1000 + 0.5)
	self:shmem ():allocate (1 + capacity)
	self:shmem ():clear ()
	peak = 0
	counted = 0
end

function dsp_run (ins, outs, n_samples)
	local shm = self:shmem ()
	local count = shm:atomic_get_int (0)
	local peaks = shm:to_float (1):array ()
	local left = ins[1]:array ()
	local right = ins[2]:array ()

	for i = 1, n_samples do
		local v = math.max (math.abs (left[i]), math.abs (right[i]))
		if v > peak then
			peak = v
		end
		counted = counted + 1
		if counted == samples_per_ms then
			if count < capacity then
				peaks[count + 1] = peak
				count = count + 1
			end
			peak = 0
			counted = 0
		end
	end

	shm:atomic_set_int (0, count)

	for c = 1, 2 do
		if ins[c] ~= outs[c] then
			ARDOUR.DSP.copy_vector (outs[c], ins[c], n_samples)
		end
	end
end
