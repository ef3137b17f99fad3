/* Added to ld's default script: the launcher's section goes after .reloc, so it is the last
   section of the image and can grow without moving anything else. */
SECTIONS
{
  .korvel BLOCK(__section_alignment__) :
  {
    *(.korvel)
  }
}
INSERT AFTER .reloc;
